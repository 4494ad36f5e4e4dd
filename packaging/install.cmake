# Installing the game: the binary, its data under <prefix>/share/tillomed (where the binary looks
# first), the desktop entry, icons and AppStream metadata; and a Debian package through CPack.
include(GNUInstallDirs)


set(TILLOMED_APP_ID "com.quorvel.tillomed")
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
set(_share "${CMAKE_INSTALL_DATADIR}/tillomed")

# The icon in the PNG sizes desktops look for, rendered from its SVG at build time.
set(_icon_sizes 16 24 32 48 64 128 256 512)
set(_icon_dir "${CMAKE_BINARY_DIR}/generated/icons")
set(_icon_pngs "")
foreach(_s IN LISTS _icon_sizes)
  list(APPEND _icon_pngs "${_icon_dir}/${_s}/${TILLOMED_APP_ID}.png")
endforeach()
add_executable(icongen tools/icongen/icongen.cpp)
target_link_libraries(icongen PRIVATE PkgConfig::SDL2)
add_custom_command(OUTPUT ${_icon_pngs}
  COMMAND icongen "${CMAKE_SOURCE_DIR}/assets/sprites/ui/app_icon.svg" "${_icon_dir}" ${_icon_sizes}
  DEPENDS icongen "${CMAKE_SOURCE_DIR}/assets/sprites/ui/app_icon.svg"
  COMMENT "Rendering the game's icon")
add_custom_target(icons ALL DEPENDS ${_icon_pngs})

install(TARGETS tillomed RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
# The bundled font is a component of its own: `cmake --install` puts it in, the Debian package
# leaves it out and depends on Debian's fonts-sil-andika, which the game falls back to.
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION "${_share}" COMPONENT game PATTERN "fonts" EXCLUDE)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/fonts" DESTINATION "${_share}" COMPONENT font)
install(FILES "packaging/${TILLOMED_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "packaging/${TILLOMED_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "assets/sprites/ui/app_icon.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME "${TILLOMED_APP_ID}.svg")
foreach(_s IN LISTS _icon_sizes)
  install(FILES "${_icon_dir}/${_s}/${TILLOMED_APP_ID}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_s}x${_s}/apps")
endforeach()
# Debian wants the manual and the changelog compressed, reproducibly (no name or time in the header).
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/generated/tillomed.6.gz"
  COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/packaging/tillomed.6" > "${CMAKE_BINARY_DIR}/generated/tillomed.6.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/tillomed.6" VERBATIM)
add_custom_target(manpage ALL DEPENDS "${CMAKE_BINARY_DIR}/generated/tillomed.6.gz")
install(FILES "${CMAKE_BINARY_DIR}/generated/tillomed.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "packaging/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tillomed")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/generated/changelog.gz"
  COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/generated/changelog.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog" VERBATIM)
add_custom_target(changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/generated/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/generated/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tillomed")

# The Debian package: scripts/package configures the build with the binary in games/ (Debian's
# place for games) and runs CPack.
set(CPACK_PACKAGE_NAME "tillomed")
set(CPACK_PACKAGE_VERSION "0.1.0")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Tillomed developers <tillomed@quorvel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pet hospital game for young children")
set(CPACK_PACKAGE_DESCRIPTION "Animal patients walk into your hospital with a list of ailments. Treat them
with tools you drag and with short treatment games; each happy patient
gives a high five and a star, and stars open new hospitals on the map.
Nothing needs reading to play.")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-sil-andika")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Tillomed;game;/")
include(CPack)
