# Where the programs, the extractor stubs and the shared data are installed. The programs
# learn the stub and data folders relative to their own folder, so an installation works
# under any prefix and in a DESTDIR.
set(SARVEL_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/sarvel)
set(SARVEL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/sarvel)
file(RELATIVE_PATH SARVEL_RELATIVE_HELPER_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${SARVEL_INSTALL_HELPERDIR})
file(RELATIVE_PATH SARVEL_RELATIVE_DATA_DIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${SARVEL_INSTALL_DATADIR})
if(TARGET sarvel_platform)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/program_files.cpp
               TARGET_DIRECTORY sarvel_platform APPEND PROPERTY COMPILE_DEFINITIONS
               SARVEL_RELATIVE_HELPER_DIR="${SARVEL_RELATIVE_HELPER_DIR}"
               SARVEL_RELATIVE_DATA_DIR="${SARVEL_RELATIVE_DATA_DIR}")
endif()
