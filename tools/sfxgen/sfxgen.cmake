# Build-time sound synthesis: renders assets/sounds/*.json into WAV files.
#
# Defines:
#   sfxgen_core        static library with the synthesis core (for tests)
#   sfxgen             the command-line renderer
#   sounds             (ALL) renders every recipe into TILLOMED_SOUND_DIR
#   TILLOMED_SOUND_DIR directory holding the generated <name>.wav files
#   TILLOMED_SOUND_FILES list of the generated WAV paths
#   TILLOMED_RECIPE_LENGTHS the generated table of every recipe's length (sfxgen --lengths)
include_guard(GLOBAL)

find_package(nlohmann_json 3 REQUIRED)

set(_sfxgen_dir "${CMAKE_CURRENT_LIST_DIR}")

add_library(sfxgen_core STATIC "${_sfxgen_dir}/synth.cpp" "${_sfxgen_dir}/synth.hpp")
target_include_directories(sfxgen_core PUBLIC "${_sfxgen_dir}")
target_compile_features(sfxgen_core PUBLIC cxx_std_20)
target_link_libraries(sfxgen_core PRIVATE nlohmann_json::nlohmann_json)

add_executable(sfxgen "${_sfxgen_dir}/sfxgen.cpp")
target_link_libraries(sfxgen PRIVATE sfxgen_core)

set(TILLOMED_SOUND_DIR "${CMAKE_BINARY_DIR}/generated/sounds")
set(TILLOMED_SOUND_DIR "${TILLOMED_SOUND_DIR}" CACHE INTERNAL "Generated game sounds")

# One command per recipe: editing a recipe re-renders only that sound, while
# rebuilding sfxgen re-renders them all.
file(GLOB _sfxgen_recipes CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/sounds/*.json")
list(SORT _sfxgen_recipes)
set(TILLOMED_SOUND_FILES "")
foreach(_recipe IN LISTS _sfxgen_recipes)
  get_filename_component(_stem "${_recipe}" NAME_WLE)
  set(_wav "${TILLOMED_SOUND_DIR}/${_stem}.wav")
  add_custom_command(
    OUTPUT "${_wav}"
    COMMAND sfxgen "${TILLOMED_SOUND_DIR}" "${_recipe}"
    DEPENDS sfxgen "${_recipe}"
    COMMENT "Synthesising sound ${_stem}.wav"
    VERBATIM)
  list(APPEND TILLOMED_SOUND_FILES "${_wav}")
endforeach()

add_custom_target(sounds ALL DEPENDS ${TILLOMED_SOUND_FILES})

set(TILLOMED_RECIPE_LENGTHS "${CMAKE_BINARY_DIR}/generated/recipe_lengths/recipe_lengths.inc")
add_custom_command(
  OUTPUT "${TILLOMED_RECIPE_LENGTHS}"
  COMMAND sfxgen --lengths "${TILLOMED_RECIPE_LENGTHS}" ${_sfxgen_recipes}
  DEPENDS sfxgen ${_sfxgen_recipes}
  COMMENT "Noting the length of every sound recipe"
  VERBATIM)
