# expat for the Windows build: compiled with the cross compiler from Debian's own source package,
# of the same version as the native build's libexpat1-dev, which scripts/setup (profile windows)
# unpacks under /usr/local/src/quilla60-expat/VERSION. -DTPP_EXPAT_SOURCE_DIR=DIR names another tree.
execute_process(COMMAND dpkg-query -W "-f=\${Version}" libexpat1-dev
                OUTPUT_VARIABLE TPP_EXPAT_VERSION RESULT_VARIABLE TPP_EXPAT_QUERY ERROR_QUIET)
if(NOT TPP_EXPAT_QUERY EQUAL 0 OR TPP_EXPAT_VERSION STREQUAL "")
  message(FATAL_ERROR "libexpat1-dev is not installed: run scripts/setup windows")
endif()
set(TPP_EXPAT_SOURCE_DIR /usr/local/src/quilla60-expat/${TPP_EXPAT_VERSION} CACHE PATH "expat's source tree")
if(NOT EXISTS ${TPP_EXPAT_SOURCE_DIR}/lib/expat.h OR NOT EXISTS ${TPP_EXPAT_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no expat ${TPP_EXPAT_VERSION} sources in ${TPP_EXPAT_SOURCE_DIR}: run scripts/setup windows")
endif()

# The library alone, static, with its DTD code (and so its limits on entity expansion).
foreach(option EXPAT_BUILD_TOOLS EXPAT_BUILD_EXAMPLES EXPAT_BUILD_TESTS EXPAT_SHARED_LIBS EXPAT_BUILD_DOCS
               EXPAT_BUILD_FUZZERS EXPAT_BUILD_PKGCONFIG EXPAT_ENABLE_INSTALL)
  set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
set(EXPAT_DTD ON CACHE BOOL "" FORCE)
set(EXPAT_NS ON CACHE BOOL "" FORCE)
add_subdirectory(${TPP_EXPAT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/expat EXCLUDE_FROM_ALL)
# expat's CMake writes "#define XML_DTD" without a value, while Debian's patches test
# "XML_DTD == 1" as the package's own (autotools) build defines it: the value is set here.
set(TPP_EXPAT_CONFIG ${CMAKE_BINARY_DIR}/expat/expat_config.h)
file(READ ${TPP_EXPAT_CONFIG} TPP_EXPAT_CONFIG_BEFORE)
string(REGEX REPLACE "#define XML_DTD\n" "#define XML_DTD 1\n" TPP_EXPAT_CONFIG_TEXT "${TPP_EXPAT_CONFIG_BEFORE}")
string(REGEX REPLACE "#define XML_NS\n" "#define XML_NS 1\n" TPP_EXPAT_CONFIG_TEXT "${TPP_EXPAT_CONFIG_TEXT}")
if(NOT TPP_EXPAT_CONFIG_TEXT STREQUAL TPP_EXPAT_CONFIG_BEFORE)
  file(WRITE ${TPP_EXPAT_CONFIG} "${TPP_EXPAT_CONFIG_TEXT}")
endif()
# Its own code, not ours: built with its own warnings, never failing on them.
set_target_properties(expat PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
target_compile_options(expat PRIVATE -w)

add_library(tppin_expat INTERFACE)
target_link_libraries(tppin_expat INTERFACE expat)
target_compile_definitions(tppin_expat INTERFACE XML_STATIC)
