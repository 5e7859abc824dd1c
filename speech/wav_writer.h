// WAV output of the speech: 16-bit PCM, one channel, at espeak-ng's sample rate.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "speech/quilla60_speech.h"

namespace speech {

// The samples kept in memory, up to a limit (a WAV file's 4 GB at most).
class MemorySink : public SampleSink {
public:
    // limit: the most samples kept; what a longer speech is refused with.
    explicit MemorySink(size_t limit = SIZE_MAX, std::string tooLong = "");
    bool Write(const int16_t *samples, size_t count) override;
    std::string Problem() const override { return tooLong_; }
    const std::vector<int16_t> &Samples() const { return samples_; }

private:
    std::vector<int16_t> samples_;
    size_t limit_;
    std::string tooLong_;
};

// A whole WAV file's bytes for samples; empty when they are too many for the format (4 GB).
std::string WavBytes(const std::vector<int16_t> &samples, int sampleRate);

// A WAV file written as the samples come: to a temporary file beside the target, renamed over
// it only by Commit, so that a failed or abandoned run leaves any earlier file as it was.
class WavFile : public SampleSink {
public:
    WavFile() = default;
    ~WavFile() override;  // an uncommitted file is removed
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    bool Create(const std::string &path, int sampleRate, std::string &error);
    bool Write(const int16_t *samples, size_t count) override;
    std::string Problem() const override { return problem_; }
    // Writes the header's lengths and renames the file into place.
    bool Commit(std::string &error);
    // The temporary file's name until the commit, for a host that removes it on an interrupt.
    const std::string &TemporaryPath() const { return temporary_; }

private:
    std::string path_, temporary_;
    FILE *file_ = nullptr;
    int sampleRate_ = 0;
    uint64_t samples_ = 0;
    bool failed_ = false;
    std::string problem_;
};

}  // namespace speech
