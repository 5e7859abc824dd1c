// The RIFF header of 16-bit mono PCM, and the in-memory and file sinks.
#include "speech/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace speech {

namespace {

// The largest data chunk whose RIFF length still fits in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Lowest byte first, as RIFF wants, whatever the host's byte order: 22050 (0x5622) becomes 22 56
// 00 00 in hex.
void Put32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string &out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// The result is 44 bytes whatever the count, which lets Commit overwrite the first header in
// place. The cast to 32 bits loses nothing as long as callers keep the data within kMaxDataBytes.
std::string Header(uint64_t samples, int sampleRate) {
    uint32_t data = static_cast<uint32_t>(samples * 2);
    std::string h = "RIFF";
    // The RIFF length leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data chunk's head make 36.
    Put32(h, 36 + data);
    h += "WAVEfmt ";
    Put32(h, 16);
    Put16(h, 1);  // PCM
    Put16(h, 1);  // one channel
    Put32(h, static_cast<uint32_t>(sampleRate));
    Put32(h, static_cast<uint32_t>(sampleRate) * 2);
    Put16(h, 2);   // bytes per frame
    Put16(h, 16);  // bits per sample
    h += "data";
    Put32(h, data);
    return h;
}

void AppendSamples(std::string &out, const int16_t *samples, size_t count) {
    for (size_t i = 0; i < count; ++i) Put16(out, static_cast<uint16_t>(samples[i]));
}

}  // namespace

MemorySink::MemorySink(size_t limit, std::string tooLong)
    : limit_(std::min<uint64_t>(limit, kMaxDataBytes / 2)),
      tooLong_(tooLong.empty() ? "the speech is too long for a WAV file (4 GB)" : std::move(tooLong)) {}

// All or nothing: a block that would pass the limit leaves the samples kept so far unchanged.
bool MemorySink::Write(const int16_t *samples, size_t count) {
    if (samples_.size() + count > limit_) return false;
    samples_.insert(samples_.end(), samples, samples + count);
    return true;
}

std::string WavBytes(const std::vector<int16_t> &samples, int sampleRate) {
    if (samples.size() * 2 > kMaxDataBytes) return "";
    std::string out = Header(samples.size(), sampleRate);
    out.reserve(out.size() + samples.size() * 2);
    AppendSamples(out, samples.data(), samples.size());
    return out;
}

// After a successful Commit both members are empty and nothing happens. After a failed one the
// file is closed but its name remains, so it is still unlinked.
WavFile::~WavFile() {
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool WavFile::Create(const std::string &path, int sampleRate, std::string &error) {
    path_ = path;
    sampleRate_ = sampleRate;
    // The same folder as the target, so the rename in Commit stays within one file system.
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0 || !(file_ = fdopen(fd, "wb"))) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    temporary_ = name.data();
    // mkstemp makes the file private; the WAV gets the permissions of any new file.
    mode_t mask = umask(0);
    // umask can be read only by setting it, so the old mask is put back at once; 022 gives 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // Holds the header's place with a count of 0 until Commit knows the real one.
    std::string header = Header(0, sampleRate);
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) failed_ = true;
    return true;
}

bool WavFile::Write(const int16_t *samples, size_t count) {
    if (failed_ || !file_) return false;
    if ((samples_ + count) * 2 > kMaxDataBytes) {
        failed_ = true;
        problem_ = "the speech is too long for a WAV file (4 GB)";
        return false;
    }
    std::string bytes;
    AppendSamples(bytes, samples, count);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        // The failure sticks: later writes return false and Commit will not rename.
        failed_ = true;
        problem_ = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    samples_ += count;
    return true;
}

bool WavFile::Commit(std::string &error) {
    if (!file_) {
        error = "no file to write";
        return false;
    }
    std::string header = Header(samples_, sampleRate_);
    // The samples after the header stay untouched. The data is flushed and synced before the
    // rename, so the target's name is not given to a file still being written.
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), file_) == header.size() && std::fflush(file_) == 0 &&
              fsync(fileno(file_)) == 0;
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) == 0) {
        // Without this the destructor would still try to unlink the old temporary name.
        temporary_.clear();
        return true;
    }
    error = !problem_.empty() ? problem_ : "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
}

}  // namespace speech
