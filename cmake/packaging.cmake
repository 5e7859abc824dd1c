# Packages made by CPack from the install rules: Debian packages of the native build (the
# library, the input layer, their development files, tppcat) and a zip of the Windows build for engine hosts.
set(CPACK_PACKAGE_NAME quilla60)
set(CPACK_PACKAGE_VENDOR "QUILLA60")
set(TPP_MAINTAINER "QUILLA60 developers <quilla60-devel@lists.example.org>")
set(CPACK_PACKAGE_CONTACT "${TPP_MAINTAINER}")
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
  set(CPACK_COMPONENTS_ALL runtime input development tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Debian's names: a runtime package is named after its shared object's SONAME, the ABI number
  # after a hyphen where the name ends in a digit (libquilla60.so.1: libquilla60-1), and with
  # the underscore, which package names cannot have, as a hyphen (libquilla60_input.so.1:
  # libquilla60-input1).
  set(TPP_INPUT_PACKAGE libquilla60-input${TPP_INPUT_ABI_VERSION})
  set(TPP_PACKAGES runtime libquilla60-${TPP_ABI_VERSION} input ${TPP_INPUT_PACKAGE}
                   development libquilla60-dev tools tppcat)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquilla60-${TPP_ABI_VERSION})
  set(CPACK_DEBIAN_INPUT_PACKAGE_NAME ${TPP_INPUT_PACKAGE})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquilla60-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tppcat)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # The Python package (python/build.cmake), for Debian's python3 of the version it was built for.
  if(TARGET tpp_python)
    list(APPEND CPACK_COMPONENTS_ALL python)
    list(APPEND TPP_PACKAGES python python3-quilla60)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-quilla60)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    math(EXPR TPP_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
    # Byte-compiled at installation and cleaned at removal, as Debian's Python packages are.
    configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/python3-quilla60.postinst ${CMAKE_BINARY_DIR}/debian/python/postinst COPYONLY)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/python3-quilla60.prerm ${CMAKE_BINARY_DIR}/debian/python/prerm COPYONLY)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/python/postinst ${CMAKE_BINARY_DIR}/debian/python/prerm)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libquilla60-${TPP_ABI_VERSION} (>= ${PROJECT_VERSION}), python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${TPP_PYTHON_NEXT_MINOR})")
    # quilla60.speak loads espeak-ng with dlopen when first called.
    if(TARGET tpp_speech)
      set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "libespeak-ng1, espeak-ng-data")
    endif()
  endif()
  # dpkg-shlibdeps finds what the programs link; tppcat loads the module with dlopen, so that
  # dependency is declared by hand, as are the development files' ones: both libraries of this
  # version, and expat's development files, which quilla60-input.pc names in Requires.private
  # (pkg-config looks for them even when linking with the shared library).
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
      "libquilla60-${TPP_ABI_VERSION} (= ${PROJECT_VERSION}), ${TPP_INPUT_PACKAGE} (= ${PROJECT_VERSION}), libexpat1-dev")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libquilla60-${TPP_ABI_VERSION} (>= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION "QUILLA60 text preprocessor module (Python 3)
 The quilla60 package reads text through the QUILLA60 module from Python:
 quilla60.read(text) gives the messages of a text with their output events,
 each with its place in the caller's text; quilla60.Instance feeds a text as
 it comes; quilla60.speak(text) speaks it with espeak-ng and gives the samples
 and the time of every word.")
  # The loader's cache is refreshed by dpkg's ldconfig trigger. CPack would add maintainer scripts
  # that call ldconfig themselves unless the package names its own postinst and postrm: these
  # two names stand for scripts that the package does not have, and CPack skips a missing file
  # (with a warning in its log that names both).
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
      ${CMAKE_SOURCE_DIR}/cmake/debian/triggers
      ${CMAKE_BINARY_DIR}/debian/no-script/postinst ${CMAKE_BINARY_DIR}/debian/no-script/postrm)
  set(CPACK_DEBIAN_INPUT_PACKAGE_CONTROL_EXTRA ${CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA})
  # Descriptions: a summary line, then lines of at most 80 characters.
  set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "QUILLA60 text preprocessor module (shared library)
 The module finds the control tags in raw Windows-1252 text, normalises it,
 finds sentence ends and cuts it into messages with their output events, for
 a British English speech engine.")
  set(CPACK_COMPONENT_INPUT_DESCRIPTION "QUILLA60 input layer (shared library)
 The input layer reads UTF-8, UTF-16, Windows-1252 and SSML text for the
 QUILLA60 module: it detects the encoding, transliterates characters outside
 Windows-1252, turns SSML elements into the module's control tags and maps
 every position the module reports back to the text as given.")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "QUILLA60 text preprocessor module (development files)
 The public headers of the module and of its input layer, their pkg-config
 files (quilla60, quilla60-input) and the CMake package (quilla60::quilla60,
 quilla60::input) for the hosts of the module.")
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION "Shows what the QUILLA60 module makes of a text
 tppcat loads the module as an engine does and shows each message with its
 text, in-band sequences and events, as text, JSON or an HTML page. The
 examples of its manual page are in /usr/share/quilla60/examples.")

  # Every package has its copyright file (the licence in Debian's machine-readable form) and its
  # changelog, compressed, in /usr/share/doc/<package>; only the packages have them (a plain
  # install has the LICENSE in the project's doc folder instead). The changelog's newest entry
  # must be of this version.
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog TPP_CHANGELOG_TOP LIMIT_COUNT 1)
  if(NOT TPP_CHANGELOG_TOP MATCHES "^quilla60 \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog: the newest entry is not of version ${PROJECT_VERSION}: ${TPP_CHANGELOG_TOP}")
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE TPP_LICENSE_LINES)
  list(FILTER TPP_LICENSE_LINES INCLUDE REGEX "^Copyright ")
  string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" TPP_COPYRIGHT "${TPP_LICENSE_LINES}")
  # The licence's text from its first paragraph after the copyright line, each line indented by
  # one space and an empty line written " .", as the format wants it.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE TPP_LICENSE_TEXT)
  string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" TPP_LICENSE_TEXT "${TPP_LICENSE_TEXT}")
  string(REGEX REPLACE "\n+$" "" TPP_LICENSE_TEXT "${TPP_LICENSE_TEXT}")
  string(REGEX REPLACE "\n\n" "\n.\n" TPP_LICENSE_TEXT "${TPP_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " TPP_LICENSE_TEXT " ${TPP_LICENSE_TEXT}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  tpp_gzip(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
  while(TPP_PACKAGES)
    list(POP_FRONT TPP_PACKAGES component package)
    install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endwhile()
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/tppcat.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tppcat COMPONENT tools EXCLUDE_FROM_ALL)
endif()

include(CPack)
