// Instances on many threads at once, through the exports: every text read on a thread among
// others comes out exactly as it does on one thread alone, no handle is ever given to two
// holders, and the table still fills at 64. Built with ThreadSanitizer in the tsan preset.
//
// Usage: threads_tests [gtest options] [CORPUS]  (CORPUS: the corpus's english-1m.txt; without
// it, or when it cannot be read, a generated prose text of the same size stands in)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

constexpr int kSlots = 64;
constexpr int kReaderThreads = 8;
constexpr int kChurnThreads = 2;
constexpr size_t kCorpusBytes = 1000000;
const std::string ESC = "\x1b";

std::string gCorpusPath;

// --- texts ---

// Prose of the corpus's kind when the corpus cannot be had: sentences with abbreviations,
// numbers, quotes, line ends and paragraphs, the same on every run.
std::string GeneratedProse(size_t size) {
    static const char *const kWords[] = {
        "the", "family", "of", "Dashwood", "had", "long", "been", "settled", "in", "Sussex", "their",
        "estate", "was", "large", "and", "whale", "ship", "sailed", "Congress", "shall", "consider",
        "Mr.", "Mrs.", "Dr.", "St.", "e.g.", "U.S.", "1811", "42", "\"so", "said\"", "Elinor", "sea",
        "morning", "letter", "house", "nation", "people", "captain", "sister", "reason", "upon"};
    std::mt19937 random(1811);
    std::string text;
    while (text.size() < size) {
        int words = 3 + static_cast<int>(random() % 18);
        for (int w = 0; w < words; ++w) {
            std::string word = kWords[random() % (sizeof kWords / sizeof *kWords)];
            if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
            text += word;
            text += random() % 9 == 0 ? "," : "";
            text += random() % 12 == 0 ? "\n" : " ";
        }
        text.back() = "..!?;"[random() % 5];
        text += random() % 7 == 0 ? "\n\n" : "  ";
    }
    text.resize(size);
    return text;
}

std::string FirstMegabyte() {
    std::ifstream in(gCorpusPath, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.size() < kCorpusBytes / 2) {
        std::fprintf(stderr, "threads_tests: no corpus at \"%s\"; generated prose instead\n", gCorpusPath.c_str());
        return GeneratedProse(kCorpusBytes);
    }
    if (text.size() > kCorpusBytes) text.resize(kCorpusBytes);
    return text;
}

// Tags between words of a slice, chosen by a seed: prosody, pauses, bookmarks, SPELL=ON and
// spell-mode regions, pronunciation, voices, and read-mode switches in the text.
std::string WithTags(const std::string &slice, unsigned seed) {
    static const char *const kTags[] = {"R7", "R5", "\\PAU=200\\", "N12", "I8", "V4", "SF2", "B3", "M3",
                                        "M2", "\\RATE=3\\", "\\PIT=6\\", "W2", "\\MRK=42\\", "P3", "TA"};
    std::mt19937 random(seed);
    std::string out;
    out.reserve(slice.size() + slice.size() / 8);
    int open = 0;  // 1: inside SPELL=ON, 2: inside ESC /, 3: inside PRON=ADDR
    for (size_t i = 0; i < slice.size(); ++i) {
        out += slice[i];
        if (slice[i] != ' ' || random() % 6 != 0) continue;
        if (open == 1) out += ESC + "\\SPELL=OFF\\";
        if (open == 2) out += ESC + "/";
        if (open == 3) out += ESC + "\\PRON=STD\\";
        if (open) {
            open = 0;
            continue;
        }
        unsigned pick = random() % 20;
        if (pick == 0) out += ESC + "\\SPELL=ON\\", open = 1;
        else if (pick == 1) out += ESC + "/", open = 2;
        else if (pick == 2) out += ESC + "\\PRON=ADDR\\", open = 3;
        else out += ESC + kTags[random() % (sizeof kTags / sizeof *kTags)];
    }
    return out;
}

// --- jobs: a text and how a host reads it ---

struct Job {
    std::string text;
    std::vector<size_t> pieces;  // reader piece sizes, cycled; empty: as much as asked for
    bool stall = false;          // "no text now" before every piece after the first
    const char *readMode = nullptr;  // "set readmode" before the text
    const char *mask = nullptr;      // "Ms" before the text
    size_t switchAt = 0;             // after this many messages, "set readmode" again (0: never)
    const char *switchTo = nullptr;
};

// A slice of the megabyte per job; the slices read with small pieces are shorter, so that the
// run stays within seconds under the sanitizer.
std::vector<Job> MakeJobs(const std::string &corpus) {
    struct Shape {
        size_t length;
        std::vector<size_t> pieces;
        bool stall;
        const char *readMode, *mask, *switchTo;
        size_t switchAt;
    };
    const std::vector<Shape> shapes = {
        {48000, {}, false, nullptr, nullptr, nullptr, 0},
        {4000, {1, 2, 3, 5}, true, nullptr, nullptr, nullptr, 0},
        {24000, {64, 7, 1000}, false, "word", "65535", nullptr, 0},
        {8000, {5}, true, "terminator", nullptr, "sentence", 40},
        {32000, {8192}, false, nullptr, "65535", "spell", 60},
        {6000, {3, 300}, true, "spell", nullptr, "word", 200},
        {40000, {513}, false, "sentence", "0", nullptr, 0},
        {16000, {2, 4096}, false, "word", nullptr, "terminator", 30},
    };
    std::vector<Job> jobs;
    size_t at = 0;
    for (unsigned n = 0; n < 32; ++n) {
        const Shape &shape = shapes[n % shapes.size()];
        if (at + shape.length > corpus.size()) at = (at * 7 + 1234) % (corpus.size() - shape.length);
        Job job;
        job.text = WithTags(corpus.substr(at, shape.length), n);
        at += shape.length + 3000;
        job.pieces = shape.pieces;
        job.stall = shape.stall;
        job.readMode = shape.readMode;
        job.mask = shape.mask;
        job.switchAt = shape.switchAt;
        job.switchTo = shape.switchTo;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// --- one instance reading one job, a message at a time ---

// Everything the host sees of one message, as bytes, so that runs compare with ==.
void AppendRecord(std::string &record, const HostMessage &message) {
    auto number = [&record](int64_t n) { record += std::to_string(n) + ' '; };
    number(message.status);
    number(static_cast<int64_t>(message.text.size()));
    record += message.text;
    record.append(message.counts.begin(), message.counts.end());
    for (const OutputEvent &event : message.events) {
        number(event.kind), number(event.srcStart), number(event.srcLen);
        number(event.outStart), number(event.outLen), number(event.value);
    }
    record += '\n';
}

// Dictionary answers for words of the corpus: plain, spelled (0x10), mode 2 (0x11 +), stop.
void AddWords(TestHost &host) {
    host.AddWord("Dashwood", "Dashwud");
    host.AddWord("Elinor", "\x10/E L I N O R\x10/");
    host.AddWord("whale", "\x11/+great fish\x11/+");
    host.AddWord("Congress", "the Congress");
    host.AddWord("Mr", "Mister");
    host.AddWord("Marianne", "", TPP_DICT_STOP);
}

int32_t Command(int32_t handle, const char *verb, const char *name, const char *value) {
    const char *argv[] = {verb, name, value};
    char out[32];
    return Module().command(handle, value ? 3 : 2, argv, sizeof out, out);
}

class Reading {
public:
    explicit Reading(const Job &job) : job_(job) {
        host_.SetText(job.text, job.pieces, job.stall);
        AddWords(host_);
    }

    // Opens the instance and gives the job's commands; false (and a fault) when that fails.
    bool Open() {
        handle_ = host_.Open();
        if (handle_ < 1 || handle_ > kSlots) return Fault("stdOpen answered " + std::to_string(handle_));
        if (job_.readMode && Command(handle_, "set", "readmode", job_.readMode) != TPP_OK)
            return Fault("set readmode refused");
        if (job_.mask && Command(handle_, "Ms", job_.mask, nullptr) != TPP_OK) return Fault("Ms refused");
        return true;
    }

    // One stdGetMessage; false once the text is done (or broken).
    bool Step() {
        HostMessage message = host_.Get(handle_);
        if (message.status == TPP_E_NO_INPUT) return ++stalls_ <= 1000 || Fault("no end after 1000 answers of -2");
        stalls_ = 0;
        AppendRecord(record_, message);
        if (message.status != TPP_OK) return false;
        if (++messages_ == job_.switchAt && Command(handle_, "set", "readmode", job_.switchTo) != TPP_OK)
            return Fault("mid-text set readmode refused");
        if (messages_ > 200000) return Fault("more than 200000 messages");
        return true;
    }

    // Closes the instance; every block and event of the module must be back with the host.
    void Close() {
        int32_t status = Module().close(handle_);
        if (status != TPP_OK) Fault("stdClose answered " + std::to_string(status));
        if (host_.LiveBlocks() != 0) Fault(std::to_string(host_.LiveBlocks()) + " blocks left after stdClose");
        for (const std::string &fault : host_.Faults()) Fault("host: " + fault);
    }

    int32_t Handle() const { return handle_; }
    const std::string &Record() const { return record_; }
    const std::string &Faults() const { return faults_; }

private:
    bool Fault(const std::string &what) {
        faults_ += what + "; ";
        return false;
    }

    const Job &job_;
    TestHost host_;
    int32_t handle_ = 0;
    std::string record_, faults_;
    size_t messages_ = 0;
    int stalls_ = 0;
};

// The job read alone: open, every message, close.
std::string ReadAlone(const Job &job) {
    Reading reading(job);
    if (reading.Open())
        while (reading.Step()) {
        }
    reading.Close();
    EXPECT_EQ(reading.Faults(), "");
    return reading.Record();
}

// Where two records first differ, for the failure message.
std::string FirstDifference(const std::string &expected, const std::string &actual) {
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t line = static_cast<size_t>(std::count(expected.begin(), expected.begin() + at, '\n'));
    auto around = [at](const std::string &s) { return Visible(s.substr(at < 40 ? 0 : at - 40, 80)); };
    return "message " + std::to_string(line) + ": expected ..." + around(expected) + "... got ..." +
           around(actual) + "...";
}

// --- threads ---

// Holders of each handle: a thread marks a handle its own after stdOpen and unmarks it before
// stdClose, so a handle given out twice shows as a mark already set.
struct Holders {
    std::atomic<int> of[kSlots + 1] = {};

    bool Take(int32_t handle, int holder) {
        int none = 0;
        return handle >= 1 && handle <= kSlots && of[handle].compare_exchange_strong(none, holder);
    }
    void Give(int32_t handle) {
        if (handle >= 1 && handle <= kSlots) of[handle].store(0);
    }
};

// All threads wait until every one has arrived; usable again at once.
class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}
    void Wait() {
        int generation = generation_.load();
        if (arrived_.fetch_add(1) + 1 == count_) {
            arrived_.store(0);
            generation_.fetch_add(1);
            return;
        }
        while (generation_.load() == generation) std::this_thread::yield();
    }

private:
    const int count_;
    std::atomic<int> arrived_{0}, generation_{0};
};

// A short pause of a few microseconds to a millisecond, so that threads interleave differently.
void Pause(std::mt19937 &random) {
    unsigned pick = random() % 64;
    if (pick == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
    else if (pick < 8)
        std::this_thread::yield();
}

struct ThreadResult {
    std::vector<std::string> failures;
    int texts = 0;
};

// A reader thread: two instances at a time, alternating messages between them, each reading a
// job to its end, closing and opening the next, until the thread's share of jobs is done.
void ReadJobs(int thread, const std::vector<Job> &jobs, const std::vector<std::string> &alone, int rounds,
              Holders &holders, ThreadResult &result) {
    std::mt19937 random(static_cast<unsigned>(thread) * 7919u + 1);
    std::vector<size_t> queue;
    for (int round = 0; round < rounds; ++round)
        for (size_t j = 0; j < jobs.size(); ++j)
            if ((j + static_cast<size_t>(round)) % kReaderThreads == static_cast<size_t>(thread) ||
                (j + static_cast<size_t>(round) + 3) % kReaderThreads == static_cast<size_t>(thread))
                queue.push_back(j);
    auto fail = [&](size_t job, const std::string &what) {
        result.failures.push_back("thread " + std::to_string(thread) + ", job " + std::to_string(job) + ": " + what);
    };

    struct Active {
        size_t job;
        std::unique_ptr<Reading> reading;
    };
    std::vector<Active> active;
    size_t next = 0;
    while (next < queue.size() || !active.empty()) {
        while (active.size() < 2 && next < queue.size()) {
            size_t job = queue[next++];
            auto reading = std::make_unique<Reading>(jobs[job]);
            if (!reading->Open()) {
                if (reading->Handle() > 0) reading->Close();
                fail(job, reading->Faults());
                continue;
            }
            if (!holders.Take(reading->Handle(), thread + 1))
                fail(job, "handle " + std::to_string(reading->Handle()) + " is held by another thread");
            active.push_back({job, std::move(reading)});
        }
        for (size_t a = 0; a < active.size();) {
            Pause(random);
            if (active[a].reading->Step()) {
                ++a;
                continue;
            }
            Reading &done = *active[a].reading;
            holders.Give(done.Handle());
            done.Close();
            if (!done.Faults().empty()) fail(active[a].job, done.Faults());
            if (done.Record() != alone[active[a].job]) fail(active[a].job, FirstDifference(alone[active[a].job], done.Record()));
            ++result.texts;
            active.erase(active.begin() + static_cast<long>(a));
        }
    }
}

// A churn thread: opens and closes instances as fast as it can while the readers work.
void Churn(int thread, const std::atomic<bool> &stop, Holders &holders, ThreadResult &result) {
    std::mt19937 random(static_cast<unsigned>(thread) * 104729u + 7);
    while (!stop.load()) {
        TestHost host;
        int32_t handle = host.Open();
        if (handle < 1 || handle > kSlots) {
            result.failures.push_back("churn thread " + std::to_string(thread) + ": stdOpen answered " +
                                      std::to_string(handle));
            return;
        }
        if (!holders.Take(handle, thread + 1))
            result.failures.push_back("churn: handle " + std::to_string(handle) + " is held by another thread");
        Pause(random);
        holders.Give(handle);
        if (Module().close(handle) != TPP_OK || host.LiveBlocks() != 0)
            result.failures.push_back("churn: stdClose failed or left blocks");
        ++result.texts;
    }
}

void ExpectNoFailures(const std::vector<ThreadResult> &results) {
    for (const ThreadResult &result : results)
        for (const std::string &failure : result.failures) ADD_FAILURE() << failure;
}

// The first opens of the process come from many threads at once: the first-use marker empties
// the table once, and every thread still gets a handle of its own.
TEST(Threads, TheFirstOpensOfTheProcessRace) {
    constexpr int kThreads = 16;
    Module();  // loaded before the threads start
    Barrier start(kThreads);
    std::vector<int32_t> handles(kThreads);
    std::vector<std::unique_ptr<TestHost>> hosts;
    for (int t = 0; t < kThreads; ++t) hosts.push_back(std::make_unique<TestHost>());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.Wait();
            handles[t] = hosts[t]->Open();
        });
    for (std::thread &thread : threads) thread.join();
    std::vector<int> seen(kSlots + 1);
    for (int32_t handle : handles) {
        ASSERT_GE(handle, 1);
        ASSERT_LE(handle, kThreads);  // the lowest slots, each once
        EXPECT_EQ(++seen[handle], 1) << "handle " << handle << " given twice";
    }
    for (int32_t handle : handles) EXPECT_EQ(Module().close(handle), TPP_OK);
}

// Readers on 8 threads with two instances each, and two threads that only open and close.
TEST(Threads, EveryTextReadsAsItDoesAlone) {
    std::vector<Job> jobs = MakeJobs(FirstMegabyte());
    std::vector<std::string> alone;
    for (const Job &job : jobs) alone.push_back(ReadAlone(job));
    for (size_t j = 0; j < jobs.size(); ++j) ASSERT_GT(alone[j].size(), jobs[j].text.size() / 2) << "job " << j;

    constexpr int kRounds = 1;
    Holders holders;
    std::atomic<bool> readersDone{false};
    std::vector<ThreadResult> results(kReaderThreads + kChurnThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kReaderThreads; ++t)
        threads.emplace_back([&, t] { ReadJobs(t, jobs, alone, kRounds, holders, results[t]); });
    for (int t = kReaderThreads; t < kReaderThreads + kChurnThreads; ++t)
        threads.emplace_back([&, t] { Churn(t, readersDone, holders, results[t]); });
    for (int t = 0; t < kReaderThreads; ++t) threads[t].join();
    readersDone.store(true);
    for (int t = kReaderThreads; t < kReaderThreads + kChurnThreads; ++t) threads[t].join();

    ExpectNoFailures(results);
    int texts = 0;
    for (int t = 0; t < kReaderThreads; ++t) texts += results[t].texts;
    EXPECT_EQ(texts, static_cast<int>(jobs.size()) * 2 * kRounds);
    for (int t = kReaderThreads; t < kReaderThreads + kChurnThreads; ++t) EXPECT_GT(results[t].texts, 0);
}

// 8 threads take all 64 slots at once; the 65th open of each answers -1, and after the closes
// the table fills again. No handle is ever given to two threads.
TEST(Threads, TheTableFillsAtSixtyFour) {
    constexpr int kThreads = 8, kEach = kSlots / kThreads, kRounds = 20;
    Holders holders;
    Barrier barrier(kThreads);
    std::vector<ThreadResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) + 99);
            std::vector<std::string> &failures = results[t].failures;
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::unique_ptr<TestHost>> hosts;
                std::vector<int32_t> handles;
                for (int i = 0; i < kEach; ++i) {
                    hosts.push_back(std::make_unique<TestHost>());
                    int32_t handle = hosts.back()->Open();
                    if (!holders.Take(handle, t + 1))
                        failures.push_back("round " + std::to_string(round) + ": stdOpen gave " +
                                           std::to_string(handle) + ", not a free handle");
                    handles.push_back(handle);
                    Pause(random);
                }
                barrier.Wait();  // all 64 taken
                TestHost extra;
                int32_t refused = extra.Open();
                if (refused != TPP_E_OPEN)
                    failures.push_back("round " + std::to_string(round) + ": the 65th open answered " +
                                       std::to_string(refused));
                if (refused > 0) Module().close(refused);
                barrier.Wait();  // every thread has tried
                for (size_t i = 0; i < handles.size(); ++i) {
                    holders.Give(handles[i]);
                    if (Module().close(handles[i]) != TPP_OK || hosts[i]->LiveBlocks() != 0)
                        failures.push_back("stdClose of " + std::to_string(handles[i]) + " failed or left blocks");
                    Pause(random);
                }
                barrier.Wait();  // the table is empty again
            }
        });
    for (std::thread &thread : threads) thread.join();
    ExpectNoFailures(results);
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) gCorpusPath = argv[1];
    return RUN_ALL_TESTS();
}
