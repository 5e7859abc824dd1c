# The DLLs' import tables hold only system DLLs (the input layer's has expat linked in), and the
# check finds one that is not; the input layer's DLL carries the project's version.
if(WIN32)
  add_test(NAME dll_imports COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-imports.sh ${CMAKE_OBJDUMP}
                                    $<TARGET_FILE:quilla60>)
  add_test(NAME dll_imports_self_test COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-imports.sh --self-test
                                              ${CMAKE_OBJDUMP} $<TARGET_FILE:quilla60>)
  add_test(NAME input_dll_imports COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-imports.sh ${CMAKE_OBJDUMP}
                                          $<TARGET_FILE:quilla60_input>)
  add_test(NAME input_dll_version COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-version.sh
                                          $<TARGET_FILE:quilla60_input> ${PROJECT_VERSION})
endif()
