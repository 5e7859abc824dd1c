# The threads stress test, on both targets (under Wine for the DLL), reading slices of the
# corpus's first megabyte; the corpus is made in the build tree once, before the test runs.
set(TPP_CORPUS_DIR ${CMAKE_SOURCE_DIR}/build/corpus CACHE PATH "Where the corpus is made (shared with scripts/bench)")

add_executable(threads_tests ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp)
target_link_libraries(threads_tests PRIVATE tpp_test_host)
add_dependencies(threads_tests quilla60)

add_test(NAME threads_corpus
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make-corpus-once.sh ${CMAKE_SOURCE_DIR}/bench/make-corpus.sh
                 ${TPP_CORPUS_DIR})
set_tests_properties(threads_corpus PROPERTIES FIXTURES_SETUP corpus TIMEOUT 300)

tpp_register_test(threads_stress threads_tests ${TPP_CORPUS_DIR}/english-1m.txt)
set_property(TEST threads_stress APPEND PROPERTY FIXTURES_REQUIRED corpus)
set_property(TEST threads_stress PROPERTY TIMEOUT 600)

# The library's writable process-wide data is the instance table only (read from the .so's
# symbol table; the DLL is built from the same sources).
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME shared_state COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-shared-state.sh ${CMAKE_OBJDUMP}
                                     $<TARGET_FILE:quilla60>)
  add_test(NAME shared_state_self_test COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-shared-state.sh --self-test
                                               ${CMAKE_OBJDUMP} $<TARGET_FILE:quilla60>)
endif()
