# The input layer's libFuzzer target: the layer built by the top-level build files (its generator
# and transliteration table included) with the fuzzer's instrumentation, linked with
# fuzz/input_target.cpp. Included by fuzz/CMakeLists.txt; scripts/fuzz input runs it.
set(TPP_INPUT_BUILD ${CMAKE_BINARY_DIR}/input-layer)
string(JOIN " " TPP_INPUT_FLAGS -fsanitize=fuzzer-no-link,${TPP_SANITIZERS} ${TPP_SANITIZER_FLAGS})
ExternalProject_Add(input_layer_build
  SOURCE_DIR ${TPP_ROOT}
  BINARY_DIR ${TPP_INPUT_BUILD}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${TPP_INPUT_FLAGS}"
    "-DCMAKE_CXX_FLAGS=${TPP_INPUT_FLAGS}"
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${TPP_INPUT_BUILD} --target quilla60_input_static
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${TPP_INPUT_BUILD}/lib/libquilla60_input_static.a)

add_library(quilla60_input_static STATIC IMPORTED)
set_target_properties(quilla60_input_static PROPERTIES IMPORTED_LOCATION ${TPP_INPUT_BUILD}/lib/libquilla60_input_static.a)
add_dependencies(quilla60_input_static input_layer_build)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TPP_FUZZ_EXPAT REQUIRED IMPORTED_TARGET expat)
add_executable(quilla_input_fuzzer input_target.cpp)
target_include_directories(quilla_input_fuzzer PRIVATE ${TPP_ROOT} ${TPP_ROOT}/include)
target_compile_options(quilla_input_fuzzer PRIVATE -fsanitize=fuzzer,${TPP_SANITIZERS} ${TPP_SANITIZER_FLAGS})
target_link_options(quilla_input_fuzzer PRIVATE -fsanitize=fuzzer,${TPP_SANITIZERS})
target_link_libraries(quilla_input_fuzzer PRIVATE quilla60_input_static PkgConfig::TPP_FUZZ_EXPAT)
set_target_properties(quilla_input_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
