# Install rules: the module and the input layer, their public headers, the files a host's build uses to find it (CMake
# package, pkg-config file, import library and .def on Windows), tppcat with its manual page and
# the examples it names, the README and the licence. Tests, benchmarks and the other tools stay in
# the build tree.
# On a multiarch system (Debian) the libraries go to lib/<triplet> whatever the prefix, where the
# loader and pkg-config look for them and where cross builds find the right architecture's files.
# A build folder configured before keeps GNUInstallDirs' "lib" in its cache; that one is replaced,
# a folder given with -DCMAKE_INSTALL_LIBDIR is kept.
get_property(TPP_LIBDIR_HELP CACHE CMAKE_INSTALL_LIBDIR PROPERTY HELPSTRING)
if(NOT WIN32 AND CMAKE_LIBRARY_ARCHITECTURE AND
   (NOT DEFINED CMAKE_INSTALL_LIBDIR OR TPP_LIBDIR_HELP STREQUAL "Object code libraries (lib)"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib/<multiarch>)" FORCE)
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The ABI's number: it names the shared object (libquilla60.so.1) and changes only when the
# exports or their records change incompatibly.
set(TPP_ABI_VERSION 1)
if(NOT WIN32)
  set(TPP_LIBRARY_VERSION ${TPP_ABI_VERSION}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
  set_target_properties(quilla60 PROPERTIES VERSION ${TPP_LIBRARY_VERSION} SOVERSION ${TPP_ABI_VERSION})
endif()
# The input layer's ABI has its own number (libquilla60_input.so.1), changed only when its own
# functions or records change incompatibly.
set(TPP_INPUT_ABI_VERSION 1)
if(NOT WIN32)
  set(TPP_INPUT_LIBRARY_VERSION ${TPP_INPUT_ABI_VERSION}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
  set_target_properties(quilla60_input PROPERTIES VERSION ${TPP_INPUT_LIBRARY_VERSION} SOVERSION ${TPP_INPUT_ABI_VERSION})
endif()

# Compresses IN to OUT as Debian wants it (gzip -9n: the best compression, and no name or time
# stamp, so that the same input gives the same bytes), in every build.
function(tpp_gzip in out)
  get_filename_component(name ${out} NAME)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"" tpp_gzip ${in} ${out}
    DEPENDS ${in} VERBATIM COMMENT "gzip ${name}")
  add_custom_target(tpp_gzip_${name} ALL DEPENDS ${out})
endfunction()

# Sanitizer and reference builds are test builds: nothing of them is installed or packaged.
if(TPP_SANITIZE OR TPP_TSAN OR TPP_REFERENCE_PATHS)
  return()
endif()
set(TPP_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quilla60)

if(WIN32)
  set(TPP_INSTALLED_RUNTIME ${CMAKE_INSTALL_BINDIR}/QUILLA60.DLL)
  set(TPP_INSTALLED_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libquilla60.a)
  install(TARGETS quilla60 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES ${TPP_IMPORT_LIBRARY} ${CMAKE_SOURCE_DIR}/interface/quilla60.def
          DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  # The input layer's DLL has expat linked in: it needs only system DLLs, as the module does.
  set(TPP_INPUT_INSTALLED_RUNTIME ${CMAKE_INSTALL_BINDIR}/QUILLA60_INPUT.DLL)
  set(TPP_INPUT_INSTALLED_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libquilla60_input.a)
  install(TARGETS quilla60_input RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT input
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  # expat is inside the DLL: a host links the layer alone.
  set(TPP_INPUT_PC_REQUIRES_PRIVATE "")
else()
  set(TPP_INSTALLED_RUNTIME ${CMAKE_INSTALL_LIBDIR}/libquilla60.so.${TPP_LIBRARY_VERSION})
  set(TPP_INSTALLED_SONAME libquilla60.so.${TPP_ABI_VERSION})
  install(TARGETS quilla60
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
  # The input layer in a package of its own (its own ABI number), linked with the system's
  # shared libexpat.
  set(TPP_INPUT_INSTALLED_RUNTIME ${CMAKE_INSTALL_LIBDIR}/libquilla60_input.so.${TPP_INPUT_LIBRARY_VERSION})
  set(TPP_INPUT_INSTALLED_SONAME libquilla60_input.so.${TPP_INPUT_ABI_VERSION})
  install(TARGETS quilla60_input
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT input NAMELINK_COMPONENT development)
  set(TPP_INPUT_PC_REQUIRES_PRIVATE "Requires.private: expat")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/include/quilla60.h ${CMAKE_SOURCE_DIR}/include/quilla60_input.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The pkg-config file and the CMake package find the prefix from their own place, so that an
# install tree can be moved or installed with --prefix anywhere.
file(RELATIVE_PATH TPP_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TPP_PC_TO_PREFIX "${TPP_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/quilla60.pc.in ${CMAKE_BINARY_DIR}/install/quilla60.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quilla60-input.pc.in ${CMAKE_BINARY_DIR}/install/quilla60-input.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/quilla60.pc ${CMAKE_BINARY_DIR}/install/quilla60-input.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/quilla60-config.cmake.in
  ${CMAKE_BINARY_DIR}/install/quilla60-config.cmake INSTALL_DESTINATION ${TPP_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/quilla60-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/quilla60-config.cmake ${CMAKE_BINARY_DIR}/install/quilla60-config-version.cmake
        DESTINATION ${TPP_CMAKE_PACKAGE_DIR} COMPONENT development)

# tppcat loads the module beside it in the build tree; installed, it finds it in the library
# folder (on Windows the DLL sits beside it in both).
install(TARGETS tppcat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# The manual page carries the project's version and the date of the newest changelog entry (the
# release's date, the same in every build); compressed where man reads it so (not in the Windows
# zip). Its examples use the texts installed with it.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog TPP_CHANGELOG_SIGNATURE REGEX "^ -- " LIMIT_COUNT 1)
if(NOT TPP_CHANGELOG_SIGNATURE MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "cmake/debian/changelog: no date in the newest entry's signature line")
endif()
set(TPP_RELEASE_DAY ${CMAKE_MATCH_1})
set(TPP_RELEASE_YEAR ${CMAKE_MATCH_3})
set(TPP_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND TPP_MONTHS ${CMAKE_MATCH_2} TPP_RELEASE_MONTH)
math(EXPR TPP_RELEASE_MONTH "${TPP_RELEASE_MONTH} + 1" OUTPUT_FORMAT DECIMAL)
if(TPP_RELEASE_MONTH LESS 10)
  set(TPP_RELEASE_MONTH 0${TPP_RELEASE_MONTH})
endif()
set(TPP_RELEASE_DATE ${TPP_RELEASE_YEAR}-${TPP_RELEASE_MONTH}-${TPP_RELEASE_DAY})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
set(TPP_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/quilla60/examples)
configure_file(${CMAKE_SOURCE_DIR}/man/tppcat.1 ${CMAKE_BINARY_DIR}/install/tppcat.1 @ONLY)
if(WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/install/tppcat.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  tpp_gzip(${CMAKE_BINARY_DIR}/install/tppcat.1 ${CMAKE_BINARY_DIR}/install/tppcat.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/install/tppcat.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${TPP_EXAMPLES_DIR} COMPONENT tools)
install(FILES ${CMAKE_SOURCE_DIR}/tools/tppcat/tppcat-message.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/tppcat COMPONENT tools)
if(NOT WIN32)
  file(RELATIVE_PATH TPP_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR}/${TPP_INSTALLED_SONAME})
  target_compile_definitions(tppcat PRIVATE TPPCAT_INSTALLED_LIBRARY="${TPP_BIN_TO_LIB}")
endif()

# The README goes with every install, the licence with every install but the Debian packages,
# which carry it as each package's copyright file (cmake/packaging.cmake).
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
if(WIN32)
  # The note on copying and registering the DLL and the licence sit at the top of the tree, where
  # a Windows user unpacking the zip sees them first.
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/install-windows.txt DESTINATION . RENAME INSTALL.txt COMPONENT runtime)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT runtime)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
endif()

include(cmake/packaging.cmake)
include(tests/consumer/tests.cmake)
