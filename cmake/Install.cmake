include(CMakePackageConfigHelpers)

install(TARGETS camcore camcore_static EXPORT camcoreTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CAMCORE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/camcore)
install(EXPORT camcoreTargets NAMESPACE camcore:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/camcoreConfig.cmake.in
  ${CMAKE_BINARY_DIR}/camcoreConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/camcoreConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/camcoreConfig.cmake ${CMAKE_BINARY_DIR}/camcoreConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore)

configure_file(${CMAKE_SOURCE_DIR}/cmake/camcore.pc.in ${CMAKE_BINARY_DIR}/camcore.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/camcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
