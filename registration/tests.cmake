# Self-registration against an in-memory registry, linked in place of the platform's registry layer.
add_executable(registration_tests
  ${CMAKE_SOURCE_DIR}/registration/tests/registration_test.cpp
  ${CMAKE_SOURCE_DIR}/registration/tests/memory_registry.cpp)
target_link_libraries(registration_tests PRIVATE quilla_objects gtest_main)
tpp_register_test(registration_tests registration_tests)

# The DLL registered and unregistered by Wine's regsvr32, in a private copy of the test prefix.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME registration_regsvr32
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tests/regsvr32.sh ${TPP_WINE} ${TPP_WINESERVER}
                   $<TARGET_FILE:quilla60>)
  set_tests_properties(registration_regsvr32 PROPERTIES ENVIRONMENT "${TPP_WINE_ENVIRONMENT}"
                       FIXTURES_REQUIRED wine TIMEOUT 300)
endif()
