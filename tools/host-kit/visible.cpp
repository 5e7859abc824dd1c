// Bytes made readable: printable ASCII kept, the rest written as hexadecimal escapes.
#include "tools/host-kit/visible.h"

#include <cstdio>

namespace host_kit {

std::string Visible(const std::string &bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace host_kit
