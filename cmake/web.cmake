# The browser build (emcmake cmake ...; scripts/web drives it): the same engine and game libraries,
# with the browser's device, store and main in place of SDL, SQLite and main.cpp.
#
# Emscripten 3.1.6's libc++ 13 has no <coroutine>: src/platform/web/compat maps the experimental
# one into std. nlohmann-json comes from the host's /usr/include, searched after the toolchain's
# own headers so that none of the host's C library headers can stand in for them.
include_guard(GLOBAL)

set(TILLOMED_WEB_DIR "${CMAKE_SOURCE_DIR}/src/platform/web")
add_compile_options(-fexceptions "SHELL:-isystem ${TILLOMED_WEB_DIR}/compat" "SHELL:-idirafter /usr/include"
                    -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

include(cmake/layers.cmake)

# A platform file whose source or header includes a desktop library (SDL2, SQLite, zlib) or the SDL
# device belongs to the desktop.
file(GLOB _platform_sources "${CMAKE_SOURCE_DIR}/src/platform/*.cpp")
set(_desktop_only "")
foreach(_f IN LISTS _platform_sources)
  string(REGEX REPLACE "\\.cpp$" ".hpp" _h "${_f}")
  set(_uses "")
  foreach(_src IN ITEMS "${_f}" "${_h}")
    if(EXISTS "${_src}")
      file(STRINGS "${_src}" _hit REGEX "^#include (<(SDL2/|sqlite3|zlib)|\"platform/sdl_)")
      list(APPEND _uses ${_hit})
    endif()
  endforeach()
  if(_uses)
    get_filename_component(_name "${_f}" NAME)
    list(APPEND _desktop_only "${_name}")
  endif()
endforeach()
tillomed_layer(platform EXCLUDE ${_desktop_only} PRIVATE_LIBS sfxgen_core)
target_compile_definitions(tillomed_platform PRIVATE TILLOMED_ASSET_DIR="/assets"
                           TILLOMED_FONT_DIR="/fonts")
tillomed_layer(engine USES platform)
tillomed_game_layers()
tillomed_layer(app USES map ward treatment_games arcade rewards
               EXCLUDE main.cpp main_loop.cpp game_desktop.cpp asset_check.cpp web_main.cpp)

# The synthesiser: clip lengths in the game, the sounds themselves in a worker (sfx.js).
set(SFX_DIR "${CMAKE_SOURCE_DIR}/tools/sfxgen")
add_library(sfxgen_core STATIC "${SFX_DIR}/synth.cpp")
target_include_directories(sfxgen_core PUBLIC "${SFX_DIR}")
target_link_libraries(tillomed_platform PRIVATE sfxgen_core)

# Optimised for size (scripts/web builds MinSizeRel): a phone downloads the page, and a frame of the
# game's own work stays far under a millisecond either way.
set(WEB_LINK -Os -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sENVIRONMENT=web
    -sEXIT_RUNTIME=0)

# Only the .js and .wasm: the page is our own index.html.
add_executable(tillomed "${CMAKE_SOURCE_DIR}/src/app/web/web_main.cpp")
target_link_libraries(tillomed PRIVATE tillomed_app)
file(GLOB_RECURSE WEB_ASSET_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_target_properties(tillomed PROPERTIES LINK_DEPENDS "${TILLOMED_WEB_DIR}/library.js;${WEB_ASSET_FILES}")
target_link_options(tillomed PRIVATE ${WEB_LINK}
  "SHELL:--js-library ${TILLOMED_WEB_DIR}/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file *.ttf"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,stringToUTF8,lengthBytesUTF8]"
  "SHELL:-sEXPORTED_FUNCTIONS=[_main,_malloc,_free]")

add_executable(sfx "${SFX_DIR}/sfx_web.cpp")
target_link_libraries(sfx PRIVATE sfxgen_core)
set_target_properties(sfx PROPERTIES LINK_DEPENDS "${TILLOMED_WEB_DIR}/sfx_worker.js")
target_link_options(sfx PRIVATE -Os -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=worker
  "SHELL:--post-js ${TILLOMED_WEB_DIR}/sfx_worker.js"
  "SHELL:-sEXPORTED_FUNCTIONS=[_sfx_render,_sfx_samples,_sfx_count,_sfx_error,_malloc,_free]"
  "SHELL:-sEXPORTED_RUNTIME_METHODS=[UTF8ToString,stringToUTF8,lengthBytesUTF8]")
