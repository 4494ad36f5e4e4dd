# One library per layer, linked downwards only: platform < engine < sound < core < map, tools < ward,
# treatment_games, arcade, rewards < app. A layer sees the headers of the layers it links and of no
# others: its include root is a folder in the build tree holding just a link to its source folder,
# so `#include "ward/..."` from a layer that does not use the ward fails to compile. A game folder
# that does not exist yet (or holds no source) is an empty layer that still passes its uses on.
# A layer's web/ folder holds the browser's front end: only the browser build (cmake/web.cmake)
# compiles it, in place of the files that build EXCLUDEs.
function(tillomed_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 L "" "" "USES;PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE")
  set(dir "${CMAKE_SOURCE_DIR}/src/${name}")
  set(root "${CMAKE_BINARY_DIR}/layers/${name}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${dir}" "${root}/${name}" SYMBOLIC)
  # Headers too, so that a folder's first file, of either kind, reconfigures the build.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.hpp")
  set(sources "")
  foreach(f IN LISTS files)
    get_filename_component(fname "${f}" NAME)
    if(NOT EMSCRIPTEN AND f MATCHES "^${dir}/web/")
      continue()
    endif()
    if(f MATCHES "\\.cpp$" AND NOT fname IN_LIST L_EXCLUDE)
      list(APPEND sources "${f}")
    endif()
  endforeach()
  set(target tillomed_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} "${root}")
  foreach(use IN LISTS L_USES)
    target_link_libraries(${target} ${scope} tillomed_${use})
  endforeach()
  target_link_libraries(${target} ${scope} ${L_PUBLIC_LIBS})
  if(sources)
    target_link_libraries(${target} PRIVATE ${L_PRIVATE_LIBS})
  endif()
endfunction()

# The game's layers between the engine and the app, the same in every build.
function(tillomed_game_layers)
  tillomed_layer(sound USES engine)
  tillomed_layer(core USES sound)
  tillomed_layer(map USES core)
  tillomed_layer(tools USES sound)
  tillomed_layer(ward USES core tools)
  tillomed_layer(treatment_games USES tools)
  tillomed_layer(arcade USES core)
  tillomed_layer(rewards USES core)
endfunction()

# Proof that the layering holds, for the test suite: each row names a layer, a header it must not
# see and a layer that may. A header is compiled alone with the include roots of each of the two
# layers: the first must fail for want of the header, the second must compile it.
function(tillomed_layer_checks)
  set(rows
    "engine:ward/level_manager.hpp:ward"
    "platform:engine/world.hpp:engine"
    "sound:core/keys.hpp:core"
    "core:map/hospital_select_manager.hpp:map"
    "tools:ward/level_manager.hpp:ward")
  # (/usr/include is left out: as -I it would hide the C library headers libstdc++ wraps.)
  set(flags -std=c++20 -fsyntax-only -x c++)
  foreach(row IN LISTS rows)
    string(REPLACE ":" ";" row "${row}")
    list(GET row 0 below)
    list(GET row 1 header)
    list(GET row 2 above)
    set(probe "${CMAKE_BINARY_DIR}/layer_checks/${below}_${above}.cpp")
    file(WRITE "${probe}" "#include \"${header}\"\n")
    set(below_dirs "$<TARGET_PROPERTY:tillomed_${below},INCLUDE_DIRECTORIES>")
    set(above_dirs "$<TARGET_PROPERTY:tillomed_${above},INCLUDE_DIRECTORIES>")
    add_test(NAME layers.${below}_cannot_include_${above}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} "-I$<JOIN:$<FILTER:${below_dirs},EXCLUDE,^/usr/include$>,;-I>" "${probe}"
      COMMAND_EXPAND_LISTS)
    set_tests_properties(layers.${below}_cannot_include_${above} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory|'${header}' file not found")
    add_test(NAME layers.${below}_probe_compiles_in_${above}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} "-I$<JOIN:$<FILTER:${above_dirs},EXCLUDE,^/usr/include$>,;-I>" "${probe}"
      COMMAND_EXPAND_LISTS)
  endforeach()

  # A relative include ("../ward/x.hpp") would step around the include roots.
  add_test(NAME layers.no_relative_includes
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P "${CMAKE_SOURCE_DIR}/cmake/check_relative_includes.cmake")
endfunction()
