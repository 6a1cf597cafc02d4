# Debian packages of the install components (cmake/Install.cmake):
#   cpack --config <build>/CPackConfig.cmake -B <out>
# libcamcore0 (lib), libcamcore-dev (dev), camcore-tools (tools) and
# camcore-osd-data (osd_data, the only one with files outside the prefix:
# the device's /opt/ch).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME camcore)
set(CPACK_PACKAGE_VENDOR camcore)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Common support library of the camera's processes")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "camcore developers <camcore@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL lib dev tools osd_data)
# dpkg names the build machine's architecture; a cross build is the camera's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
endif()
# dpkg-shlibdeps reads the build machine's package database, which knows
# nothing of a cross build's libraries.
find_program(CAMCORE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CAMCORE_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What the library and the tools link, by the Debian package names.
  set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libixml10")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libixml10, libssl3")
endif()

set(CPACK_DEBIAN_LIB_PACKAGE_NAME libcamcore0)
set(CPACK_DEBIAN_LIB_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcamcore-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The archive and the pkg-config file name -lixml: libupnp-dev carries it.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libcamcore0 (= ${PROJECT_VERSION}), libupnp-dev")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME camcore-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_OSD_DATA_PACKAGE_NAME camcore-osd-data)
set(CPACK_DEBIAN_OSD_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_LIB_DESCRIPTION "camcore shared library")
set(CPACK_COMPONENT_DEV_DESCRIPTION "camcore headers, static library, CMake package and pkg-config file")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "camcore tools for firmware engineers (fwpack, camid, stream_writer, streamdemo, osdpreview)")
set(CPACK_COMPONENT_OSD_DATA_DESCRIPTION "Glyph and codec files of the on-screen display, at the device's /opt/ch")
include(CPack)
