include(CMakePackageConfigHelpers)

# Link flags that every program linking camcore needs as well: a library
# built with the sanitizers only starts (shared) or links (static) when its
# consumer links the sanitizer runtimes too.
get_directory_property(_camcore_dir_link_options LINK_OPTIONS)
set(CAMCORE_CONSUMER_LINK_OPTIONS)
foreach(_opt IN LISTS _camcore_dir_link_options)
  if(_opt MATCHES "^-fsanitize=")
    list(APPEND CAMCORE_CONSUMER_LINK_OPTIONS ${_opt})
  endif()
endforeach()

# The C++ runtime the static library needs when a C program links it: what
# the C++ driver links beyond what the C driver links anyway.
set(CAMCORE_CXX_RUNTIME_LIBS)
foreach(_lib IN LISTS CMAKE_CXX_IMPLICIT_LINK_LIBRARIES)
  if(NOT _lib IN_LIST CMAKE_C_IMPLICIT_LINK_LIBRARIES AND NOT _lib IN_LIST CAMCORE_CXX_RUNTIME_LIBS)
    list(APPEND CAMCORE_CXX_RUNTIME_LIBS ${_lib})
  endif()
endforeach()

# Only the installed package carries these; the build tree has its own.
foreach(_opt IN LISTS CAMCORE_CONSUMER_LINK_OPTIONS)
  foreach(t camcore camcore_static)
    target_link_options(${t} INTERFACE $<INSTALL_INTERFACE:${_opt}>)
  endforeach()
endforeach()
foreach(_lib IN LISTS CAMCORE_CXX_RUNTIME_LIBS)
  target_link_libraries(camcore_static INTERFACE $<INSTALL_INTERFACE:${_lib}>)
endforeach()

# Components: lib (what a device runs), dev (what a firmware project builds
# against), tools (tools/), osd_data (below); cmake/Package.cmake makes one
# Debian package of each.
install(TARGETS camcore camcore_static EXPORT camcoreTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CAMCORE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/camcore COMPONENT dev)
install(EXPORT camcoreTargets NAMESPACE camcore:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore COMPONENT dev)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/camcoreConfig.cmake.in
  ${CMAKE_BINARY_DIR}/camcoreConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/camcoreConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/camcoreConfig.cmake ${CMAKE_BINARY_DIR}/camcoreConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/camcore COMPONENT dev)

# pkg-config file.  The prefix is found from the file's own place, so the
# tree stays usable wherever `cmake --install --prefix` puts it (a staging
# directory, a firmware root file system).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(CAMCORE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CAMCORE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH _pc_up "/_root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/_root")
  string(REGEX REPLACE "/$" "" _pc_up "${_pc_up}")
  set(CAMCORE_PC_PREFIX "\${pcfiledir}/${_pc_up}")
  set(CAMCORE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CAMCORE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(CAMCORE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(CAMCORE_PC_LINK_FLAGS)
foreach(_opt IN LISTS CAMCORE_CONSUMER_LINK_OPTIONS)
  string(APPEND CAMCORE_PC_LINK_FLAGS " ${_opt}")
endforeach()
set(CAMCORE_PC_LIBS_PRIVATE "-lixml -lpthread")
foreach(_lib IN LISTS CAMCORE_CXX_RUNTIME_LIBS)
  string(APPEND CAMCORE_PC_LIBS_PRIVATE " -l${_lib}")
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/camcore.pc.in ${CMAKE_BINARY_DIR}/camcore.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/camcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The glyph and codec files (tools/osd_data) go where the library loads them
# from on the device.  The path is absolute, so they form a component of
# their own that a plain install leaves out: install them into a firmware
# root file system with
#   DESTDIR=<rootfs> cmake --install <build> --component osd_data
set(CAMCORE_FONT_INSTALL_DIR "/opt/ch" CACHE STRING "Device directory of the glyph and codec files")
set(_osd_data_dir ${CMAKE_BINARY_DIR}/osd-data)
install(FILES ${_osd_data_dir}/unicode_16x16-ch.font ${_osd_data_dir}/unicode_16x16-en.font
              ${_osd_data_dir}/unicode_16x16-ru.font ${_osd_data_dir}/unicode_16x16_jp.font
              ${_osd_data_dir}/unicode_16x16-ko.font ${_osd_data_dir}/unicode_16x16-ch.font.codecmap
        DESTINATION ${CAMCORE_FONT_INSTALL_DIR} COMPONENT osd_data EXCLUDE_FROM_ALL OPTIONAL)

# The default configuration document (tools/camcfg), installed where the
# system server finds it, in a component of its own like the glyph files:
#   DESTDIR=<rootfs> cmake --install <build> --component device_data
install(FILES ${CMAKE_BINARY_DIR}/device-data/config.default.xml
        DESTINATION ${CAMCORE_FONT_INSTALL_DIR} COMPONENT device_data EXCLUDE_FROM_ALL OPTIONAL)
