# The Windows program: diaporama.exe, the show with the PC, its host
# services and its one room, linked statically into one file that needs
# no DLL beside it. A program of the Windows subsystem: started from
# Explorer it opens no console.
add_executable(diaporama WIN32 show/main.cpp)
target_link_libraries(diaporama PRIVATE pictures chooser)
target_link_options(diaporama PRIVATE -static -s)

# make bench: the floor that the show's window is measured against.
option(BUILD_BENCHMARKS "Build the Windows floor of bench/" OFF)
if(BUILD_BENCHMARKS)
  add_executable(windows_floor WIN32 bench/windows_floor.cpp)
  target_include_directories(windows_floor PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(windows_floor PRIVATE user32 gdi32)
  target_link_options(windows_floor PRIVATE -static -s)
endif()
