# The consumer test: install into a scratch prefix, build a host against it with the CMake
# package and with pkg-config, run it, and check the packages of this build.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME install_consumer
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/consumer/run-consumer-test.sh ${CMAKE_BINARY_DIR} win32
                   ${CMAKE_C_COMPILER} ${CMAKE_TOOLCHAIN_FILE} ${TPP_WINE}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_consumer PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
else()
  add_test(NAME install_consumer
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/consumer/run-consumer-test.sh ${CMAKE_BINARY_DIR} native
                   ${CMAKE_C_COMPILER}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
endif()
set_tests_properties(install_consumer PROPERTIES TIMEOUT 300)
