# The skeleton the scanner is generated with (scanner/flex.skl): flex 2.6.4's own with the changes
# that make the matching resumable. It fits only the flex it was taken from, since flex fills its
# sections with code of its own version: the configuration stops unless the installed flex has the
# skeleton's version. Needs FLEX_EXECUTABLE; sets TPP_FLEX_SKELETON.
set(TPP_FLEX_SKELETON ${CMAKE_SOURCE_DIR}/scanner/flex.skl)
file(STRINGS ${TPP_FLEX_SKELETON} skeleton_version REGEX "^#define YY_FLEX_(MAJOR|MINOR|SUBMINOR)_VERSION [0-9]+$")
string(REGEX REPLACE "#define YY_FLEX_[A-Z]+_VERSION ([0-9]+);?" "\\1." skeleton_version "${skeleton_version}")
string(REGEX REPLACE "\\.$" "" skeleton_version "${skeleton_version}")
execute_process(COMMAND ${FLEX_EXECUTABLE} --version OUTPUT_VARIABLE flex_version_text
                RESULT_VARIABLE flex_status OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" flex_version "${flex_version_text}")
if(NOT flex_status EQUAL 0 OR NOT flex_version)
  message(FATAL_ERROR "${FLEX_EXECUTABLE} --version did not give a version: the scanner needs flex ${skeleton_version}")
endif()
if(NOT skeleton_version VERSION_EQUAL flex_version)
  message(FATAL_ERROR "the scanner's skeleton scanner/flex.skl is flex ${skeleton_version}'s, but "
                      "${FLEX_EXECUTABLE} is flex ${flex_version}: install flex ${skeleton_version} (scripts/setup), "
                      "or take the skeleton of flex ${flex_version} and carry its marked changes over")
endif()
