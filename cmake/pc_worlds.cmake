# The worlds in which the program runs on the PC of platform/pc: the Linux
# program and the web page.

# The rooms' modules are built from the same static libraries as the unit
# tests use.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The show uses little of the C++ runtime. Linked in, that little is all it
# loads, instead of the whole shared libstdc++ mapped at every start. Each
# room's module does the same.
option(STATIC_CXX_RUNTIME "Link the C++ runtime into the show" ON)

# A build whose every out-of-bounds access, use after free, leak or
# undefined operation stops the program with a report.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SANITIZE)
  set(SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${SANITIZER_FLAGS})
  add_link_options(${SANITIZER_FLAGS})
endif()

find_package(PkgConfig REQUIRED)
if(EMSCRIPTEN)
  # Every byte of the page is downloaded, so it is compiled as small as it
  # compiles, as a whole program. With WebAssembly's bulk memory operations
  # a copy is one instruction, not a loop that the browser would run before
  # it has optimized it. At its size levels Emscripten tells the compiler not
  # to inline, which leaves even a vector's operator[] a call: inlining is
  # asked for again, as such small functions cost less inline than called.
  add_compile_options(-Oz -finline-functions -flto -mbulk-memory -fno-exceptions -fno-rtti)
  add_link_options(-Oz -flto -mbulk-memory)
endif()

# Installed, the rooms are in a folder of the show's own under the library
# folder, which the show finds from its own folder.
include(GNUInstallDirs)
set(ROOMS_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/diaporama)
file(RELATIVE_PATH ROOMS_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/diaporama)

# The program's own code, as it would be on DOS, linked with the PC.
add_library(vga STATIC vga/ecran.cpp vga/setmode.cpp vga/setpal.cpp)
target_include_directories(vga PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vga PUBLIC seam machine)

add_library(pictures STATIC pictures/loadpcx.cpp pictures/loadbmp.cpp)
target_link_libraries(pictures PUBLIC vga)

# The PC, and what shows its screen: the Linux rooms, or the web page.
add_subdirectory(platform)

if(NOT EMSCRIPTEN)
  include(cmake/linux_program.cmake)
endif()
