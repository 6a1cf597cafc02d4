# ixml from libupnp.  Natively it comes from Debian's libupnp-dev; for the
# camera's ABI from the armhf package unpacked into CAMCORE_SYSROOT.
if(CAMCORE_SYSROOT)
  set(_ixml_hints ${CAMCORE_SYSROOT}/usr/lib/arm-linux-gnueabihf)
  set(_ixml_inc ${CAMCORE_SYSROOT}/usr/include/upnp)
else()
  set(_ixml_hints)
  find_path(_ixml_inc ixml.h PATH_SUFFIXES upnp REQUIRED)
endif()
find_library(CAMCORE_IXML_LIB NAMES ixml HINTS ${_ixml_hints} REQUIRED)
add_library(camcore::ixml INTERFACE IMPORTED)
set_target_properties(camcore::ixml PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_ixml_inc}"
  INTERFACE_LINK_LIBRARIES "${CAMCORE_IXML_LIB}")
