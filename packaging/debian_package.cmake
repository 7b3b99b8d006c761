# The Debian package, built by CPack from the install rules: `make deb` at the top, or
# `cpack -G DEB` in a build tree. dpkg-shlibdeps works out the runtime dependencies (Qt and
# the C++ library) from the programs themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sarvel developers")
set(CPACK_PACKAGE_CONTACT "Sarvel developers <sarvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "encryption workbench: encrypt, decrypt, wipe, keep keys, sign")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sarvel is an encryption workbench for one user. It encrypts files, editor text or\n\
clipboard text into QEX containers (binary, ASCII armour that can be split for\n\
e-mail, or self-extracting) under a password or for the holders of public keys,\n\
decrypts them, wipes files, file slack and free space, keeps key rings, and signs\n\
and verifies documents. A hot key acts on the selected text of other windows.\n\
.\n\
The package holds the workbench sarvel3, the command line sarvel, and the mail\n\
launcher qexmail.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugin for X11 is loaded at run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
# The stubs travel inside self-extracting files; they are linked statically and stripped.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
