# The page's program: the show, the PC and the page (make web): index.html,
# diaporama.js and diaporama.wasm.

# The show's main under the name that the page's main calls.
add_library(show_program OBJECT ${PROJECT_SOURCE_DIR}/show/main.cpp)
target_link_libraries(show_program PRIVATE seam)
target_include_directories(show_program PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(show_program PRIVATE main=diaporama_show)

add_executable(diaporama
  main.cpp
  page.cpp
  page_files.cpp
  presenter.cpp
)
target_link_libraries(diaporama PRIVATE show_program pictures web_screen pc)
# The page's three files (index.html, diaporama.js and diaporama.wasm) go
# into a folder of their own, alone, that can be served as it is.
set(WEB_PAGE_DIR ${PROJECT_BINARY_DIR}/page CACHE PATH "The folder of the page's files, and nothing else")
set(PAGE_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/page.js ${CMAKE_CURRENT_SOURCE_DIR}/program.js)
set_target_properties(diaporama PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  LINK_DEPENDS "${PAGE_SCRIPTS};${CMAKE_CURRENT_SOURCE_DIR}/index.html;${CMAKE_CURRENT_SOURCE_DIR}/make_page.cjs")
# Asyncify lets the program sleep at a key wait while the browser runs; it
# instruments only the functions on the way from main to that wait, so that
# the rest of the program stays as small and quick as it compiles. Each of
# them stays a function of its own, under its name (see main.cpp and
# presenter.cpp).
set(ASYNC_FUNCTIONS "main" "diaporama_show()" "getch()" "web::Presenter::wait_keystroke(pc::KeyBuffer&)")
list(TRANSFORM ASYNC_FUNCTIONS REPLACE "(.+)" "'\\1'")
list(JOIN ASYNC_FUNCTIONS "," ASYNC_LIST)
# The program's memory starts small and grows if ever it needs more; its
# stack holds the chunks in which a DOS file is read. Chromium collects
# garbage during the first key wait when the memory that a page holds
# outside JavaScript's heap passes a threshold before any collection has
# run. The canvas of a large page takes most of that threshold, so the
# program's own memory starts as small as it can.
# The module is made anew for each run of the show (MODULARIZE): the page's
# own script (page.js) is outside it, one run's (program.js) inside.
target_link_options(diaporama PRIVATE
  -sINITIAL_MEMORY=512KB -sTOTAL_STACK=128KB -sALLOW_MEMORY_GROWTH
  -sASYNCIFY "-sASYNCIFY_ONLY=[${ASYNC_LIST}]"
  -sENVIRONMENT=web -sFILESYSTEM=0 -sMALLOC=emmalloc -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0
  -sMODULARIZE -sEXPORT_NAME=Diaporama
  "-sINCOMING_MODULE_JS_API=['preRun','instantiateWasm','onRuntimeInitialized','onAbort']"
  --pre-js ${CMAKE_CURRENT_SOURCE_DIR}/program.js --extern-post-js ${CMAKE_CURRENT_SOURCE_DIR}/page.js)
find_program(NODE node REQUIRED)
add_custom_command(TARGET diaporama POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/make_page.cjs
    ${CMAKE_CURRENT_BINARY_DIR}/diaporama.js ${CMAKE_CURRENT_SOURCE_DIR}/index.html
    ${CMAKE_CURRENT_BINARY_DIR}/diaporama.wasm ${WEB_PAGE_DIR}
  VERBATIM)
