# The libraries of the web build, as built by scripts/build-web.sh into
# TORVEX_WEB_PREFIX, under the names the native build finds them by.
set(TORVEX_WEB_PREFIX "" CACHE PATH "Prefix holding SDL2, libopenmpt, libpng and zlib built for the web")
if(NOT EXISTS "${TORVEX_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "TORVEX_WEB_PREFIX does not hold the web libraries; build with scripts/build-web.sh")
endif()

function(torvex_web_library name library include)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION ${TORVEX_WEB_PREFIX}/lib/${library}
    INTERFACE_INCLUDE_DIRECTORIES ${include}
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

torvex_web_library(ZLIB::ZLIB libz.a ${TORVEX_WEB_PREFIX}/include)
torvex_web_library(PNG::PNG libpng.a ${TORVEX_WEB_PREFIX}/include ZLIB::ZLIB)
torvex_web_library(PkgConfig::SDL2 libSDL2.a ${TORVEX_WEB_PREFIX}/include/SDL2)
torvex_web_library(PkgConfig::OPENMPT libopenmpt.a ${TORVEX_WEB_PREFIX}/include)
# Optimised for size: every byte of the reader is fetched before the first
# picture, and the reader waits on the screen's pace, not on its code.
add_compile_options(-Oz)
add_link_options(-Oz)

# The reader runs on the page's one thread.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
