# The input layer: a host-side library of its own, beside the module, that reads UTF-8, UTF-16,
# Windows-1252 and SSML for it. It includes only the public headers. The transliteration table
# is generated at build time by a program linked with the build machine's ICU; neither target
# needs ICU at run time. expat is Debian's libexpat1-dev natively, and built from Debian's own
# source package for Windows (input/expat.cmake).

find_package(PkgConfig REQUIRED)
set(TPPIN_GENERATOR ${TPP_GENERATED}/make_transliterations)
set(TPPIN_TABLE ${TPP_GENERATED}/transliteration_table.cpp)
# ICU for the build machine: asked of its pkg-config, not of the cross toolchain's.
execute_process(COMMAND env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_SYSROOT_DIR pkg-config --libs icu-i18n
                OUTPUT_VARIABLE TPPIN_ICU_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE TPPIN_ICU_FOUND)
if(NOT TPPIN_ICU_FOUND EQUAL 0)
  message(FATAL_ERROR "ICU's development files (libicu-dev) are needed to build the transliteration table")
endif()
separate_arguments(TPPIN_ICU_LIBS UNIX_COMMAND "${TPPIN_ICU_LIBS}")
add_custom_command(
  OUTPUT ${TPPIN_GENERATOR}
  COMMAND ${TPP_HOST_CXX} -std=c++17 -O2 ${TPP_GENERATOR_WARNINGS} -I${CMAKE_SOURCE_DIR}
          -o ${TPPIN_GENERATOR} ${CMAKE_SOURCE_DIR}/input/generator/make_transliterations.cpp ${TPPIN_ICU_LIBS}
  DEPENDS ${CMAKE_SOURCE_DIR}/input/generator/make_transliterations.cpp
  COMMENT "Building the transliteration generator for the build machine")
add_custom_command(
  OUTPUT ${TPPIN_TABLE}
  COMMAND ${TPPIN_GENERATOR} ${TPPIN_TABLE}
  DEPENDS ${TPPIN_GENERATOR}
  COMMENT "Asking ICU for the transliteration table")

if(CMAKE_CROSSCOMPILING)
  include(${CMAKE_SOURCE_DIR}/input/expat.cmake)
else()
  pkg_check_modules(TPPIN_EXPAT REQUIRED IMPORTED_TARGET expat)
  add_library(tppin_expat INTERFACE)
  target_link_libraries(tppin_expat INTERFACE PkgConfig::TPPIN_EXPAT)
endif()
# Both expat builds have the DTD code, and with it the limits on entity expansion.
target_compile_definitions(tppin_expat INTERFACE XML_DTD)

set(TPPIN_SOURCES
  ${CMAKE_SOURCE_DIR}/input/characters.cpp
  ${CMAKE_SOURCE_DIR}/input/output.cpp
  ${CMAKE_SOURCE_DIR}/input/plain_reader.cpp
  ${CMAKE_SOURCE_DIR}/input/position_map.cpp
  ${CMAKE_SOURCE_DIR}/input/source.cpp
  ${CMAKE_SOURCE_DIR}/input/ssml_reader.cpp
  ${CMAKE_SOURCE_DIR}/input/ssml_values.cpp
  ${CMAKE_SOURCE_DIR}/input/transliteration.cpp
  ${TPPIN_TABLE})
add_library(tppin_objects OBJECT ${TPPIN_SOURCES})
target_link_libraries(tppin_objects PUBLIC tppin_expat tpp_options)
target_compile_definitions(tppin_objects PRIVATE TPPIN_BUILDING_SHARED)

# The static library for tools and tests, the shared one for hosts that load it (bindings).
add_library(quilla60_input_static STATIC $<TARGET_OBJECTS:tppin_objects>)
target_link_libraries(quilla60_input_static PUBLIC tppin_expat tpp_options)
add_library(quilla60_input SHARED $<TARGET_OBJECTS:tppin_objects>)
target_link_libraries(quilla60_input PRIVATE tppin_expat tpp_options)
if(WIN32)
  # Its version resource, of the project's version.
  configure_file(${CMAKE_SOURCE_DIR}/input/version.rc.in ${TPP_GENERATED}/quilla60_input_version.rc @ONLY)
  target_sources(quilla60_input PRIVATE ${TPP_GENERATED}/quilla60_input_version.rc)
  # QUILLA60_INPUT.DLL, with the import library libquilla60_input.a that the linker writes beside
  # it (the functions are cdecl, so their names need no .def as the module's stdcall ones do).
  set_target_properties(quilla60_input PROPERTIES OUTPUT_NAME QUILLA60_INPUT PREFIX "" SUFFIX ".DLL"
                        ARCHIVE_OUTPUT_NAME quilla60_input IMPORT_PREFIX lib IMPORT_SUFFIX .a)
else()
  # Only the layer's functions are exported, not the C++ library's templates it instantiates.
  target_link_options(quilla60_input PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/input/quilla60_input.map
                      -Wl,--no-undefined)
  set_target_properties(quilla60_input PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/input/quilla60_input.map)
endif()

# The layer's benchmark (scripts/bench runs it after the module's).
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(tpp_input_bench ${CMAKE_SOURCE_DIR}/bench/input_bench.cpp)
  target_link_libraries(tpp_input_bench PRIVATE quilla60_input_static tpp_host_kit)
  add_dependencies(tpp_input_bench quilla60)
endif()
