# The Linux program: the show, its rooms' modules, and everything that
# tests, measures and installs it.

add_executable(diaporama show/main.cpp)
target_link_libraries(diaporama PRIVATE pictures chooser)
# The whole PC and its host services go into the executable, and they alone
# are exported: the rooms loaded later use this one copy of them (the DAC,
# display memory, the ending signals).
target_link_options(diaporama PRIVATE
  LINKER:--whole-archive $<TARGET_FILE:pc> $<TARGET_FILE:posix> LINKER:--no-whole-archive
  LINKER:--dynamic-list=${PROJECT_SOURCE_DIR}/platform/pc/exports.list)
set_target_properties(diaporama PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/pc/exports.list)
add_dependencies(diaporama ${ROOM_MODULES})
if(STATIC_CXX_RUNTIME)
  target_link_options(diaporama PRIVATE -static-libstdc++ -static-libgcc)
endif()

# cmake --install: the show, its manual page, the sample pictures and the
# README (the rooms: see platform/rooms/).
install(TARGETS diaporama RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(docs/diaporama.6.in diaporama.6 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/diaporama.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES samples/babylon5.pcx samples/nuages.bmp DESTINATION ${CMAKE_INSTALL_DATADIR}/diaporama)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CTest)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()

# make bench: the show's speed and footprint against its peers. Off by
# default, so that neither make run nor make test needs its packages.
option(BUILD_BENCHMARKS "Build the benchmarks in bench/" OFF)
if(BUILD_BENCHMARKS)
  add_subdirectory(bench)
endif()

# What the loaders make of a file, for the tests that check them against
# other decoders.
add_executable(picture_dump tools/picture_dump.cpp)
target_link_libraries(picture_dump PRIVATE pictures)

# The loaders' fuzz targets (make fuzz); off in the ordinary build.
option(FUZZING "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)
if(FUZZING)
  add_subdirectory(tests/fuzz)
endif()

find_program(RUN_CLANG_TIDY run-clang-tidy)
if(BUILD_TESTING AND RUN_CLANG_TIDY)
  add_test(NAME clang_tidy COMMAND ${CMAKE_SOURCE_DIR}/tools/lint ${CMAKE_BINARY_DIR})
  set_tests_properties(clang_tidy PROPERTIES TIMEOUT 600 LABELS lint)
endif()

# The C++ sources laid out as .clang-format says; the layout is clang-format
# 14's, which is preferred where there are several.
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
if(BUILD_TESTING AND CLANG_FORMAT)
  add_test(NAME clang_format COMMAND ${CMAKE_SOURCE_DIR}/tools/check-format ${CLANG_FORMAT})
  set_tests_properties(clang_format PROPERTIES LABELS lint)
endif()
