// File identities from stat (device, inode) or GetFileInformationByHandle (volume, index).
#include "tools/tppcat/file_identity.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// Anything that is not a disk file, and any directory, gets the default identity. Its known is
// false, so operator== never matches it, not even against itself.
FileIdentity FromHandle(HANDLE handle) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return identity;
    identity.known = true;
    identity.device = info.dwVolumeSerialNumber;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low
    // 2 give 0x100000002.
    identity.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return identity;
}

FileIdentity FromDescriptor(int descriptor) {
    return FromHandle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}
#else
FileIdentity FromStat(int result, const struct stat &info) {
    FileIdentity identity;
    // The result is tested first: after a failed call info holds nothing that may be read.
    if (result != 0 || !S_ISREG(info.st_mode)) return identity;
    identity.known = true;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.index = static_cast<uint64_t>(info.st_ino);
    return identity;
}

FileIdentity FromDescriptor(int descriptor) {
    struct stat info;
    int result = fstat(descriptor, &info);
    return FromStat(result, info);
}
#endif

}  // namespace

FileIdentity IdentifyFile(const std::string &path) {
    if (path == "-") return FromDescriptor(0);
#if defined(_WIN32)
    // Access 0 asks for attributes only, and full sharing lets a file that is open elsewhere be
    // identified. The backup flag lets directories open too, which FromHandle then turns down.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity{};
    FileIdentity identity = FromHandle(handle);
    // Closed here because this function opened it; the handle behind a descriptor stays with the
    // descriptor.
    CloseHandle(handle);
    return identity;
#else
    struct stat info;
    // stat follows symbolic links, so a link and its target compare as one file.
    int result = stat(path.c_str(), &info);
    return FromStat(result, info);
#endif
}

FileIdentity IdentifyStandardOutput() { return FromDescriptor(1); }
