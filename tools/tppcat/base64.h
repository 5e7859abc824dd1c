// Base64 (RFC 4648, with padding), for the audio a page carries as a data URI.
#pragma once

#include <string>

std::string Base64(const std::string &bytes);
