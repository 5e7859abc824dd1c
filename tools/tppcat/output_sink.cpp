// Standard output or an atomically replaced file, with every write checked; a closed pipe ends
// the program quietly, as a command in a pipeline that lost its reader does.
#include "tools/tppcat/output_sink.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

enum class TargetKind { Missing, Regular, Directory, Other };

#if defined(_WIN32)
TargetKind KindOf(const std::string &path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return TargetKind::Directory;
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return TargetKind::Missing;
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? TargetKind::Regular : TargetKind::Other;
}

std::string WindowsError(DWORD code) {
    char text[512] = {0};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) --length;
    return length ? std::string(text, length) : "Windows error " + std::to_string(code);
}

// A new file beside target that no other program holds: the name with a counter, opened exclusively.
FILE *CreateBeside(const std::string &target, std::string &temporary) {
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        temporary = target + ".tppcat-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        int descriptor = _open(temporary.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0) return _fdopen(descriptor, "wb");
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return nullptr;
}

bool ReplaceWith(const std::string &temporary, const std::string &target, std::string &reason) {
    if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    reason = WindowsError(GetLastError());
    return false;
}
#else
TargetKind KindOf(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return TargetKind::Missing;
    if (S_ISDIR(info.st_mode)) return TargetKind::Directory;
    return S_ISREG(info.st_mode) ? TargetKind::Regular : TargetKind::Other;
}

// A new file beside target (beside the file a symbolic link names, so the link stays), with
// the mode of the file it replaces or that of a new file.
FILE *CreateBeside(std::string &target, std::string &temporary) {
    char resolved[PATH_MAX];
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(target.c_str(), resolved))
        target = resolved;
    mode_t mode;
    if (stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string pattern = target + ".tppcat-XXXXXX";
    int descriptor = mkstemp(&pattern[0]);
    if (descriptor < 0) return nullptr;
    temporary = pattern;
    if (fchmod(descriptor, mode) != 0) {
        int error = errno;
        close(descriptor);
        std::remove(temporary.c_str());
        temporary.clear();
        errno = error;
        return nullptr;
    }
    return fdopen(descriptor, "wb");
}

bool ReplaceWith(const std::string &temporary, const std::string &target, std::string &reason) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

// The temporary file that an interrupt (Ctrl-C, kill, a closed terminal) removes before the
// program ends as the signal would have ended it.
// A signal that was ignored when the program started (nohup, a background job) stays ignored.
char interruptedTemporary[4096];
const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
bool ignored[3];

void RemoveTemporaryAndEnd(int signal) {
    if (interruptedTemporary[0]) unlink(interruptedTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Interrupts are held back while the temporary file is made and named to the handler: one that
// came between would leave the file behind, or meet the handler half installed and be lost.
class HeldInterrupts {
public:
    HeldInterrupts() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kInterrupts) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~HeldInterrupts() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HeldInterrupts(const HeldInterrupts &) = delete;
    HeldInterrupts &operator=(const HeldInterrupts &) = delete;

private:
    sigset_t before_;
};

void RemoveOnInterrupt(const std::string &temporary) {
    if (temporary.size() >= sizeof interruptedTemporary) return;
    std::memcpy(interruptedTemporary, temporary.c_str(), temporary.size() + 1);
    for (int i = 0; i < 3; ++i) {
        struct sigaction now;
        ignored[i] = sigaction(kInterrupts[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
        if (!ignored[i]) std::signal(kInterrupts[i], RemoveTemporaryAndEnd);
    }
}

void KeepOnInterrupt() {
    for (int i = 0; i < 3; ++i) std::signal(kInterrupts[i], ignored[i] ? SIG_IGN : SIG_DFL);
    interruptedTemporary[0] = '\0';
}
#endif

}  // namespace

#if !defined(_WIN32)
void RemoveFileOnInterrupt(const std::string &temporary) { RemoveOnInterrupt(temporary); }
void KeepFilesOnInterrupt() { KeepOnInterrupt(); }
#endif

OutputSink::OutputSink(const std::string &path) {
    if (path.empty() || path == "-") {
        name_ = "standard output";
        file_ = stdout;
        toStdout_ = true;
        return;
    }
    name_ = "output " + path;
    target_ = path;
    switch (KindOf(path)) {
        case TargetKind::Directory:
            throw OutputError(kExitInput, name_ + ": is a folder");
        case TargetKind::Other:  // a device or a pipe cannot be renamed over: written as it is
            errno = 0;
            file_ = std::fopen(path.c_str(), "wb");
            if (!file_) throw OutputError(kExitInput, name_ + ": cannot open: " + std::strerror(errno));
            return;
        case TargetKind::Missing:
        case TargetKind::Regular: {
#if !defined(_WIN32)
            HeldInterrupts held;
#endif
            errno = 0;
            file_ = CreateBeside(target_, temporary_);
            if (!file_) {
                int error = errno;
                if (!temporary_.empty()) std::remove(temporary_.c_str());
                temporary_.clear();
                throw OutputError(kExitInput, name_ + ": cannot create a file beside it: " + std::strerror(error));
            }
#if !defined(_WIN32)
            RemoveOnInterrupt(temporary_);
#endif
        }
    }
}

OutputSink::~OutputSink() {
    if (file_ && !toStdout_) std::fclose(file_);
    if (temporary_.empty()) return;
    std::remove(temporary_.c_str());
#if !defined(_WIN32)
    KeepOnInterrupt();
#endif
}

// Whether the failed write met a pipe whose reader has gone: EPIPE, or on Windows the system's
// own errors for it, which the C library reports as EINVAL for a pipe.
static bool ReaderGone(int error) {
#if defined(_WIN32)
    DWORD last = GetLastError();
    if (last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE) return true;
    if (error == EINVAL && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)))) == FILE_TYPE_PIPE)
        return true;
#endif
    return error == EPIPE;
}

void OutputSink::Fail(int error) {
    if (toStdout_ && ReaderGone(error)) {
#if !defined(_WIN32)
        // The reader has gone (tppcat big.txt | head): end as the default SIGPIPE ends a program.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
#endif
        throw OutputError(kExitInput, "");  // no message: the pipe's reader wanted no more
    }
    throw OutputError(kExitInput, name_ + ": " + std::strerror(error ? error : EIO));
}

void OutputSink::Write(const char *data, size_t size) {
    if (size == 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) Fail(errno);
}

void OutputSink::FlushIfInteractive() {
    if (!toStdout_) return;
    errno = 0;
    if (std::fflush(file_) != 0) Fail(errno);
}

void OutputSink::Commit() {
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) Fail(errno);
    if (toStdout_) return;
    FILE *file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) Fail(errno);
    if (temporary_.empty()) return;
    std::string reason;
    if (!ReplaceWith(temporary_, target_, reason))
        throw OutputError(kExitInput, name_ + ": cannot rename the finished file into place: " + reason);
    temporary_.clear();
#if !defined(_WIN32)
    KeepOnInterrupt();
#endif
}
