# The Python package's tests with pytest, against the package in the build tree.
add_test(NAME python_package
         COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(python_package PROPERTIES ENVIRONMENT "PYTHONPATH=${TPP_PYTHON_TREE};PYTHONDONTWRITEBYTECODE=1"
                     TIMEOUT 600)

# The wheel: built, installed with pip --no-index into a scratch folder, and imported from there.
add_test(NAME python_wheel
         COMMAND bash ${CMAKE_SOURCE_DIR}/python/tests/check-wheel.sh ${Python3_EXECUTABLE} ${TPP_PYTHON_PACKAGE}
                 ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/LICENSE)
