# The Python package quilla60: the pybind11 extension, a host that loads the module as an engine
# does, and the pure-Python part beside it. Built when Python's development headers and pybind11
# are found (-DQUILLA60_PYTHON=OFF leaves it out); never for the Windows build.
# Sanitizer builds leave it out too: their runtimes would have to be preloaded into Python.
if(WIN32 OR CMAKE_CROSSCOMPILING OR TPP_SANITIZE OR TPP_TSAN)
  return()
endif()
# Debian's interpreter, whose packages (pytest, the .deb's dist-packages) go with it, before any
# other python3 on the PATH; -DPython3_EXECUTABLE=... names another.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
find_package(pybind11 CONFIG QUIET)
set(TPP_PYTHON_DEFAULT OFF)
if(Python3_FOUND AND pybind11_FOUND)
  set(TPP_PYTHON_DEFAULT ON)
endif()
option(QUILLA60_PYTHON "Build the Python package quilla60" ${TPP_PYTHON_DEFAULT})
if(NOT QUILLA60_PYTHON)
  return()
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(FATAL_ERROR "QUILLA60_PYTHON needs Python 3's development headers (python3-dev) and pybind11 (pybind11-dev)")
endif()

# The package in the build tree: python/quilla60 with the extension and a copy of the module, so
# that tests import it with PYTHONPATH=build/native/python.
set(TPP_PYTHON_TREE ${CMAKE_BINARY_DIR}/python)
set(TPP_PYTHON_PACKAGE ${TPP_PYTHON_TREE}/quilla60)
set(TPP_PYTHON_SOURCES __init__.py __init__.pyi __main__.py _speech.py _types.py py.typed)

pybind11_add_module(tpp_python MODULE
  ${CMAKE_SOURCE_DIR}/python/src/binding.cpp
  ${CMAKE_SOURCE_DIR}/python/src/host_memory.cpp
  ${CMAKE_SOURCE_DIR}/python/src/instance.cpp
  ${CMAKE_SOURCE_DIR}/python/src/message.cpp
  ${CMAKE_SOURCE_DIR}/python/src/module_access.cpp
  ${CMAKE_SOURCE_DIR}/python/src/text_feed.cpp
  ${CMAKE_SOURCE_DIR}/python/src/user_dictionary.cpp
  ${CMAKE_SOURCE_DIR}/python/src/utf8_positions.cpp)
set_target_properties(tpp_python PROPERTIES OUTPUT_NAME _quilla60
                      LIBRARY_OUTPUT_DIRECTORY ${TPP_PYTHON_PACKAGE})
# The input layer is linked in: str and SSML go through it; the module itself is loaded.
target_link_libraries(tpp_python PRIVATE tpp_host_decode quilla60_input_static)
target_compile_definitions(tpp_python PRIVATE QUILLA60_SONAME="$<TARGET_SONAME_FILE_NAME:quilla60>")
add_dependencies(tpp_python quilla60)
# quilla60.speak where the speech back end is built (native, espeak-ng's headers found); without
# it the package works as before and speak() says what the build lacked.
if(TARGET tpp_speech)
  target_sources(tpp_python PRIVATE ${CMAKE_SOURCE_DIR}/python/src/speak.cpp)
  target_link_libraries(tpp_python PRIVATE tpp_speech)
  target_compile_definitions(tpp_python PRIVATE QUILLA60_PY_SPEECH=1)
endif()

foreach(file ${TPP_PYTHON_SOURCES})
  configure_file(${CMAKE_SOURCE_DIR}/python/quilla60/${file} ${TPP_PYTHON_PACKAGE}/${file} COPYONLY)
endforeach()
# The module beside the extension in the build tree, found there first.
add_custom_command(TARGET tpp_python POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quilla60> ${TPP_PYTHON_PACKAGE}/$<TARGET_SONAME_FILE_NAME:quilla60>)

# Installed into the prefix's site-packages as Debian lays it out (lib/python3/dist-packages),
# finding the module in the prefix's library folder by a path relative to itself. The library
# folder is settled by the install rules, which come later: these rules run at the end.
set(QUILLA60_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING "Where cmake --install puts the Python package")
function(tpp_python_install_rules)
  file(RELATIVE_PATH to_lib /${QUILLA60_PYTHON_INSTALL_DIR}/quilla60 /${CMAKE_INSTALL_LIBDIR})
  target_compile_definitions(tpp_python PRIVATE
    QUILLA60_INSTALLED_LIBRARY="${to_lib}/$<TARGET_SONAME_FILE_NAME:quilla60>")
  install(TARGETS tpp_python LIBRARY DESTINATION ${QUILLA60_PYTHON_INSTALL_DIR}/quilla60 COMPONENT python)
  list(TRANSFORM TPP_PYTHON_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/python/quilla60/ OUTPUT_VARIABLE files)
  install(FILES ${files} DESTINATION ${QUILLA60_PYTHON_INSTALL_DIR}/quilla60 COMPONENT python)
endfunction()
cmake_language(DEFER CALL tpp_python_install_rules)

include(${CMAKE_SOURCE_DIR}/python/tests/tests.cmake)

# The wheel, built offline from the package in the build tree: cmake --build --target python_wheel
# writes build/<preset>/wheel/quilla60-<version>-<tag>.whl, which pip install --no-index installs.
add_custom_target(python_wheel
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/python/make_wheel.py ${TPP_PYTHON_PACKAGE} ${PROJECT_VERSION}
          ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/wheel
  DEPENDS tpp_python
  COMMENT "Python wheel of quilla60"
  VERBATIM)
