// The WAV file: its header for the samples written, and an earlier file kept until the commit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "speech/wav_writer.h"

namespace speech {
namespace {

// Writes small WAV files into a fresh folder under /tmp and reads them back as raw bytes, so
// header, samples and leftover files are checked from outside the writer. In the tests that
// inspect the disk afterwards, an inner block ends the WavFile's life first. Word decodes the
// header's lengths and rates. The last test needs no disk and fills a MemorySink past its limit.
std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Little-endian: 22 56 00 00 in hex gives 0x5622, 22050. The casts to uint8_t keep a byte such as
// 0xFF from being sign-extended where char is signed.
uint32_t Word(const std::string &bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// The files of a folder: a temporary file left behind shows up here.
size_t FileCount(const std::string &folder) {
    size_t count = 0;
    // Skipping names that start with a dot drops "." and ".."; the temporary file's name starts
    // with the target's, so it counts.
    DIR *dir = opendir(folder.c_str());
    while (dirent *entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

class WavFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/speech-wav-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/out.wav";
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the WAV goes first.
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_, path_;
};

TEST_F(WavFileTest, HeaderCountsTheSamplesWritten) {
    std::string error;
    {
        WavFile wav;
        ASSERT_TRUE(wav.Create(path_, 22050, error)) << error;
        const int16_t samples[] = {0, 1, -1, 32767, -32768};
        ASSERT_TRUE(wav.Write(samples, 5));
        // A second call checks that counts add up: 5 + 2 samples are 14 bytes of data.
        ASSERT_TRUE(wav.Write(samples, 2));
        ASSERT_TRUE(wav.Commit(error)) << error;
    }
    std::string bytes = Contents(path_);
    ASSERT_EQ(bytes.size(), 44u + 14);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Word(bytes, 4), 36u + 14);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Word(bytes, 24), 22050u);
    EXPECT_EQ(Word(bytes, 28), 44100u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(Word(bytes, 40), 14u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 6]), 0xFF);  // 32767, little-endian
    EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 7]), 0x7F);
    EXPECT_EQ(WavBytes({0, 1, -1, 32767, -32768, 0, 1}, 22050), bytes);
    EXPECT_EQ(FileCount(folder_), 1u);
}

TEST_F(WavFileTest, UncommittedFileLeavesTheEarlierOne) {
    { std::ofstream(path_) << "earlier"; }
    std::string error;
    {
        WavFile wav;
        ASSERT_TRUE(wav.Create(path_, 22050, error)) << error;
        const int16_t samples[] = {5, 6, 7};
        ASSERT_TRUE(wav.Write(samples, 3));
        EXPECT_EQ(FileCount(folder_), 2u);  // the temporary file beside it
    }
    // The destructor has run at the brace above, without a Commit to rename anything.
    EXPECT_EQ(Contents(path_), "earlier");
    EXPECT_EQ(FileCount(folder_), 1u);
}

TEST_F(WavFileTest, UnwritableFolderIsAnError) {
    WavFile wav;
    std::string error;
    EXPECT_FALSE(wav.Create(folder_ + "/missing/out.wav", 22050, error));
    EXPECT_NE(error.find("missing/out.wav"), std::string::npos) << error;
}

TEST(MemorySink, RefusesSamplesPastItsLimit) {
    MemorySink sink(4, "too long for the page");
    const int16_t samples[] = {1, 2, 3};
    EXPECT_TRUE(sink.Write(samples, 3));
    // 3 + 2 would pass the limit of 4, and the call is refused whole: no fourth sample is kept.
    EXPECT_FALSE(sink.Write(samples, 2));
    EXPECT_EQ(sink.Samples().size(), 3u);
    EXPECT_EQ(sink.Problem(), "too long for the page");
}

}  // namespace
}  // namespace speech
