# `make package`: a .deb for Debian 12 built by CPack. The libraries the programs link come from
# dpkg-shlibdeps; the ones loaded at run time are declared here: StormLib (opened with dlopen for the
# map previews), Qt's platform plugins (without them no window opens) and its SVG image plugin.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesta)
set(CPACK_PACKAGE_VENDOR Marvek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browse, file and forward Warcraft III replays")
set(CPACK_PACKAGE_DESCRIPTION
    "KESTA shows the game, players, chat, actions and map preview of a Warcraft III replay, files new\n"
    "replays under names built from their players and map, and can forward them by e-mail. The\n"
    "package also holds kesta-cli, the same functions on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marvek") # no contact address is published
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstorm9, qt6-qpa-plugins, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, xdg-utils")
if(KESTA_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTA_HOMEPAGE})
endif()
include(CPack)
