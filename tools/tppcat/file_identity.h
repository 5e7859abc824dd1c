// Whether two names are one file: by device and inode, or on Windows by volume and file index.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
    bool known = false;        // the file exists and is a regular file
    uint64_t device = 0, index = 0;
    bool operator==(const FileIdentity &other) const {
        return known && other.known && device == other.device && index == other.index;
    }
};

// The identity of the regular file at path ("-": standard input); not known for a name that
// does not exist or is no regular file (a terminal, a pipe, a device).
FileIdentity IdentifyFile(const std::string &path);
// The identity of what standard output is, when it is a regular file (tppcat a.txt > a.txt).
FileIdentity IdentifyStandardOutput();
