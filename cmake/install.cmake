# cmake --install: the library, its headers, a CMake package, a pkg-config file, the manual
# page zorvel(7) and the documents (license, changes, the guide and its table of messages); the
# program and its manual page when the program is built.
include(CMakePackageConfigHelpers)
set(ZORVEL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorvel)

install(TARGETS zorvel EXPORT zorvelTargets)
# The headers that users include; the internal ones, shared by the library's own modules only,
# stay behind, and with them the whole platform layer (runtime/).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/zorvel/ ${ZORVEL_GENERATED_INCLUDE}/zorvel/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zorvel FILES_MATCHING PATTERN "*.h"
        PATTERN internal EXCLUDE PATTERN runtime EXCLUDE)

install(EXPORT zorvelTargets NAMESPACE zorvel:: DESTINATION ${ZORVEL_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zorvelConfig.cmake INSTALL_DESTINATION ${ZORVEL_PACKAGE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zorvelConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zorvelConfig.cmake ${PROJECT_BINARY_DIR}/zorvelConfigVersion.cmake
        DESTINATION ${ZORVEL_PACKAGE_DIR})

# The .pc file names its prefix relative to its own folder, so that the installed tree works
# under any --prefix or DESTDIR.
file(RELATIVE_PATH ZORVEL_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZORVEL_PC_PREFIX ${ZORVEL_PC_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/zorvel.pc.in ${PROJECT_BINARY_DIR}/zorvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorvel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(ZORVEL_PROGRAM)
  install(TARGETS quandrel)
  configure_file(${PROJECT_SOURCE_DIR}/docs/quandrel.1.in ${PROJECT_BINARY_DIR}/quandrel.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/quandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(${PROJECT_SOURCE_DIR}/docs/zorvel.7.in ${PROJECT_BINARY_DIR}/zorvel.7 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorvel.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/docs/using.md ${PROJECT_SOURCE_DIR}/docs/messages.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
