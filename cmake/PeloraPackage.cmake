# The Debian package: `cpack -G DEB` in the build folder. The installed files are the install
# rules' (bin/, share/ under /usr); the libraries it needs are found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME pelora)
set(CPACK_PACKAGE_VENDOR quorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop reminder and birthday program")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelora keeps contacts with their birthdays and the holidays to congratulate them on, and the
user's own reminders of every schedule. It waits in the notification area and shows what is due
in a small pop-up above the panel; letters of congratulation go out through the user's own mail
server. It comes with a holiday calendar of seven countries and pelora-tool, a command-line
companion for its data files.")
set(CPACK_PACKAGE_CONTACT "Pelora maintainers <pelora@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's plugins are loaded, not linked: the X11, SVG and sound ones come with the linked libraries;
# a Wayland session without XWayland needs the native Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# OpenSSL is loaded when the first TLS connection opens, out of dpkg-shlibdeps' sight: the package
# of the library this build was made against is named here.
get_filename_component(pelora_ssl_library "${OPENSSL_SSL_LIBRARY}" REALPATH)
execute_process(COMMAND dpkg-query -S "${pelora_ssl_library}" OUTPUT_VARIABLE pelora_ssl_owner
                ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ":.*" "" pelora_ssl_package "${pelora_ssl_owner}")
if(pelora_ssl_package)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${pelora_ssl_package}")
endif()
# Every file is the package's own; the desktop's menu, icon and manual caches are refreshed by
# dpkg's triggers, so there are no maintainer scripts.
include(CPack)
