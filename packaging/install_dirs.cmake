# Where the extractor stubs are installed. The programs learn that folder relative to their
# own, so an installation works under any prefix and in a DESTDIR.
set(SARVEL_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/sarvel)
file(RELATIVE_PATH SARVEL_RELATIVE_HELPER_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${SARVEL_INSTALL_HELPERDIR})
if(TARGET sarvel_platform)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/program_files.cpp
               TARGET_DIRECTORY sarvel_platform APPEND PROPERTY COMPILE_DEFINITIONS
               SARVEL_RELATIVE_HELPER_DIR="${SARVEL_RELATIVE_HELPER_DIR}")
endif()
