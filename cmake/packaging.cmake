# Packages made by CPack from the install rules: Debian packages of the native build (the
# library, its development files, tppcat) and a zip of the Windows build for engine hosts.
set(CPACK_PACKAGE_NAME quilla60)
set(CPACK_PACKAGE_VENDOR "QUILLA60")
set(CPACK_PACKAGE_CONTACT "QUILLA60 developers <quilla60@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Text preprocessor module for a British English text-to-speech engine")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)  # the build keeps its debugging information; the packages do not

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quilla60-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # Debian's names: the runtime package carries the shared object's ABI number.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquilla60-${TPP_ABI_VERSION})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquilla60-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tppcat)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # dpkg-shlibdeps finds what the programs link; tppcat loads the module with dlopen, so that
  # dependency is declared by hand, as is the development files' one.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libquilla60-${TPP_ABI_VERSION} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libquilla60-${TPP_ABI_VERSION} (>= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "QUILLA60 text preprocessor module (shared library)
 The module finds the control tags in raw Windows-1252 text, normalises it, finds sentence ends
 and cuts it into messages with their output events, for a British English speech engine.")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "QUILLA60 text preprocessor module (development files)
 The public header, the pkg-config file and the CMake package (quilla60::quilla60) for hosts.")
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Shows what the QUILLA60 module makes of a text
 tppcat loads the module as an engine does and shows each message with its text, in-band
 sequences and events, as text, JSON or an HTML page.")
endif()

include(CPack)
