// Bytes made readable for messages and traces.
#pragma once

#include <string>

namespace host_kit {

// Printable ASCII as it is, every other byte and the backslash as \xHH.
std::string Visible(const std::string &bytes);

}  // namespace host_kit
