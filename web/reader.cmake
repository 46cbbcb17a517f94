# The reader for the web: torvex.js and torvex.wasm with our page, and
# torvex-node.js, the same reader for Node on the host's file system (the
# headless checks). With TORVEX_NATIVE_TOOL and TORVEX_DEMO_MAGAZINE given,
# the demo magazine is published as a static site in site/.

# The reader's waits yield to the browser (or to Node) through asyncify. No
# wait is reached through a call by pointer but the run-time error handler's,
# so asyncify instruments only the calls that can reach a wait directly (the
# handler's caller named), not every function that calls through a pointer.
set(web_common_options -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_ADD=[\"machine::RunError*\"]"
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sMALLOC=emmalloc)

# The page's reader plays music through the music engine, a module of its own
# that the page brings after the first picture: its calls into libopenmpt are
# defined here, so no part of the library is linked into the reader.
target_sources(torvex PRIVATE ${CMAKE_SOURCE_DIR}/src/host/web/music_engine.cpp)
add_executable(torvex-music ${CMAKE_SOURCE_DIR}/src/host/web/music_engine_module.cpp)
target_link_libraries(torvex-music PRIVATE PkgConfig::OPENMPT)
target_link_options(torvex-music PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=createTorvexMusic -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sMALLOC=emmalloc -sFILESYSTEM=0 --no-entry
  "-sEXPORTED_FUNCTIONS=[_malloc,_free,_openmpt_module_create_from_memory2,_openmpt_module_destroy,\
_openmpt_module_set_repeat_count,_openmpt_module_set_position_seconds,_openmpt_module_read_interleaved_stereo,\
_openmpt_module_read_mono]")

# Names with '$' go through a response file, which neither CMake nor Ninja rewrites.
target_link_options(torvex PRIVATE ${web_common_options} -sMODULARIZE=1 -sEXPORT_NAME=createTorvex
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js "@${CMAKE_SOURCE_DIR}/web/page-runtime.rsp")
set_property(TARGET torvex APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/page-runtime.rsp)

# The reader under Node writes the snapshots the checks compare: its own
# object of them comes before the host library's (the browser's, which has none).
add_executable(torvex-node src/shell/main.cpp src/host/snapshot.cpp)
target_link_libraries(torvex-node PRIVATE torvex_shell PNG::PNG)
target_link_options(torvex-node PRIVATE ${web_common_options} -sNODERAWFS=1 -sENVIRONMENT=node)

configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

set(TORVEX_NATIVE_TOOL "" CACHE FILEPATH "The native torvex-tool, which publishes the demo")
set(TORVEX_DEMO_MAGAZINE "" CACHE PATH "The demo magazine built by the native build")
if(TORVEX_NATIVE_TOOL AND TORVEX_DEMO_MAGAZINE)
  add_custom_target(site ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/site
    COMMAND ${TORVEX_NATIVE_TOOL} web --reader ${CMAKE_BINARY_DIR} ${TORVEX_DEMO_MAGAZINE} ${CMAKE_BINARY_DIR}/site
    DEPENDS torvex torvex-music ${CMAKE_BINARY_DIR}/index.html
    COMMENT "Publishing the demo magazine in site/"
    VERBATIM)
endif()
