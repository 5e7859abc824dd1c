// Self-registration against the in-memory registry: the values written, failures, and removal.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quilla60.h"
#include "registration/self_registration.h"
#include "registration/tests/memory_registry.h"

namespace {

namespace memory = platform::memory_registry;
using memory::Call;
using memory::Snapshot;
using platform::RegistryRoot;

const std::string kEngGb = "HKLM\\SOFTWARE\\VLM\\TTS\\V6.0\\TPP\\ENG_GB";
const std::string kClassKey = "HKCR\\CLSID\\{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}";
const std::string kMiscInfo = kClassKey + "\\MiscInfo";
constexpr int32_t kClassError = static_cast<int32_t>(0x80040201u);

// REG_SZ data as stored: the text and its NUL.
std::string Sz(const std::string &text) { return text + '\0'; }

// Adds the key and every ancestor below its root to the snapshot.
void AddPath(Snapshot &snapshot, const std::string &full) {
    for (std::size_t end = full.find('\\'); end != std::string::npos;) {
        end = full.find('\\', end + 1);
        snapshot[full.substr(0, end)];
    }
}

// What a clean registration adds to the registry as it was.
Snapshot Registered(Snapshot snapshot, const std::string &windowsDirectory) {
    AddPath(snapshot, kEngGb);
    AddPath(snapshot, kMiscInfo);
    snapshot[kEngGb] = {{"CTX_TEXT", Sz("{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}")},
                        {"Language", Sz("British English")}};
    snapshot[kMiscInfo] = {{"Name", Sz(windowsDirectory + "\\VELSYS\\Tpp\\QUILLA60.DLL")},
                           {"Description", Sz("Normal Text Processing")},
                           {"Version", Sz("V6.00")},
                           {"Command", Sz("Text")},
                           {"Manufacturer", Sz("Velmora")}};
    return snapshot;
}

// The calls the registry received, one line each: the call, the key's last component, the value
// name, the access asked for and whether the call failed.
std::vector<std::string> CallLog() {
    static const char *const kNames[] = {"create",       "open",       "set",   "query",
                                         "delete-value", "delete-key", "close", "windir"};
    std::vector<std::string> lines;
    for (const memory::CallRecord &record : memory::Calls()) {
        std::string line = kNames[static_cast<int>(record.call)];
        if (!record.key.empty()) line += " " + record.key.substr(record.key.rfind('\\') + 1);
        if (!record.name.empty()) line += " " + record.name;
        if (record.call == Call::CreateKey || record.call == Call::OpenKey)
            line += record.access == platform::RegistryAccess::All ? " all" : " rw";
        if (!record.succeeded) line += " failed";
        lines.push_back(line);
    }
    return lines;
}

// The value names under a key, space-separated, or "-" when the key does not exist.
std::string ValueNames(const Snapshot &snapshot, const std::string &key) {
    auto found = snapshot.find(key);
    if (found == snapshot.end()) return "-";
    std::string names;
    for (const auto &value : found->second) names += (names.empty() ? "" : " ") + value.first;
    return names;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override { memory::Reset(); }
    void TearDown() override { memory::Reset(); }

    // The keys of a live system, so that the removal walk has something to stop at.
    static Snapshot AddSystemKeys() {
        memory::AddKey(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft");
        memory::AddKey(RegistryRoot::ClassesRoot, "CLSID\\{00000000-0000-0000-C000-000000000046}");
        return memory::Contents();
    }
};

const std::vector<std::string> kCleanRegistrationCalls = {
    "create ENG_GB rw",     "set ENG_GB CTX_TEXT",       "set ENG_GB Language",
    "close ENG_GB",         "create MiscInfo rw",        "windir",
    "set MiscInfo Name",    "set MiscInfo Description",  "set MiscInfo Version",
    "set MiscInfo Command", "set MiscInfo Manufacturer", "close MiscInfo",
};

TEST_F(Registration, WritesExactlyTheTableAndClosesEveryKey) {
    Snapshot system = AddSystemKeys();
    memory::SetWindowsDirectory("D:\\WinNT");
    EXPECT_EQ(DllRegisterServer(), 0);
    EXPECT_EQ(memory::Contents(), Registered(system, "D:\\WinNT"));
    EXPECT_EQ(CallLog(), kCleanRegistrationCalls);
    EXPECT_EQ(memory::OpenKeyCount(), 0);

    // Registering again opens the existing keys and rewrites the same values.
    EXPECT_EQ(DllRegisterServer(), 0);
    EXPECT_EQ(memory::Contents(), Registered(system, "D:\\WinNT"));
    EXPECT_EQ(memory::OpenKeyCount(), 0);
}

// A failing call sets the error for good: later keys are still created and closed, no further
// value is written, and what was written before stays.
TEST_F(Registration, FailureLeavesThePartialState) {
    struct Case {
        Call call;
        int occurrence;
        std::vector<std::string> calls;
        std::string engValues, miscValues;  // value names left under ENG_GB and MiscInfo
    };
    const Case cases[] = {
        {Call::SetString,
         1,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT failed", "close ENG_GB", "create MiscInfo rw", "close MiscInfo"},
         "",
         ""},
        {Call::SetString,
         2,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language failed", "close ENG_GB", "create MiscInfo rw",
          "close MiscInfo"},
         "CTX_TEXT",
         ""},
        {Call::SetString,
         3,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB", "create MiscInfo rw",
          "windir", "set MiscInfo Name failed", "close MiscInfo"},
         "CTX_TEXT Language",
         ""},
        {Call::SetString,
         7,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB", "create MiscInfo rw",
          "windir", "set MiscInfo Name", "set MiscInfo Description", "set MiscInfo Version", "set MiscInfo Command",
          "set MiscInfo Manufacturer failed", "close MiscInfo"},
         "CTX_TEXT Language",
         "Command Description Name Version"},
        {Call::WindowsDirectory,
         1,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB", "create MiscInfo rw",
          "windir failed", "close MiscInfo"},
         "CTX_TEXT Language",
         ""},
        {Call::CloseKey,
         1,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB failed", "create MiscInfo rw",
          "close MiscInfo"},
         "CTX_TEXT Language",
         ""},
        {Call::CloseKey,
         2,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB", "create MiscInfo rw",
          "windir", "set MiscInfo Name", "set MiscInfo Description", "set MiscInfo Version", "set MiscInfo Command",
          "set MiscInfo Manufacturer", "close MiscInfo failed"},
         "CTX_TEXT Language",
         "Command Description Manufacturer Name Version"},
        {Call::CreateKey,
         1,  // a key that was never opened is not closed
         {"create ENG_GB rw failed", "create MiscInfo rw", "close MiscInfo"},
         "-",
         ""},
        {Call::CreateKey,
         2,
         {"create ENG_GB rw", "set ENG_GB CTX_TEXT", "set ENG_GB Language", "close ENG_GB",
          "create MiscInfo rw failed"},
         "CTX_TEXT Language",
         "-"},
    };
    for (const Case &c : cases) {
        memory::Reset();
        memory::FailCall(c.call, c.occurrence);
        SCOPED_TRACE(testing::Message() << "failing call " << static_cast<int>(c.call) << " #" << c.occurrence);
        EXPECT_EQ(DllRegisterServer(), kClassError);
        EXPECT_EQ(CallLog(), c.calls);
        Snapshot contents = memory::Contents();
        EXPECT_EQ(ValueNames(contents, kEngGb), c.engValues);
        EXPECT_EQ(ValueNames(contents, kMiscInfo), c.miscValues);
        EXPECT_EQ(memory::OpenKeyCount(), c.call == Call::CloseKey ? 1 : 0);
    }
}

// The Windows directory and the rest of the datum share one 1024-byte buffer; a result that does
// not fit is an error, never a cut or overrun value.
TEST_F(Registration, WindowsDirectoryMustFitTheDataBuffer) {
    const std::string kRest = "\\VELSYS\\Tpp\\QUILLA60.DLL";
    struct Case {
        std::size_t directoryLength;
        bool fits;
    };
    for (Case c :
         {Case{1023 - kRest.size(), true}, Case{1024 - kRest.size(), false}, Case{1023, false}, Case{1024, false}}) {
        memory::Reset();
        std::string directory(c.directoryLength, 'w');
        memory::SetWindowsDirectory(directory);
        SCOPED_TRACE(testing::Message() << "directory length " << c.directoryLength);
        Snapshot contents;
        if (c.fits) {
            EXPECT_EQ(DllRegisterServer(), 0);
            EXPECT_EQ(memory::Contents(), Registered({}, directory));
        } else {
            EXPECT_EQ(DllRegisterServer(), kClassError);
            EXPECT_EQ(ValueNames(memory::Contents(), kMiscInfo), "");
        }
    }
}

TEST_F(Registration, WindowsDirectoryPrefixInAnyLetterCase) {
    const RegistryValue values[] = {
        {"lower", "<windir>\\a"},   {"upper", "<WINDIR>\\b"},   {"mixed", "<wInDiR>"},         {"short", "<WinDir"},
        {"inside", "x<WinDir>\\c"}, {"spaced", "<Win Dir>\\d"}, {"twice", "<WinDir><WinDir>"}, {"empty", ""},
    };
    const RegistryEntry entry = {RegistryRoot::LocalMachine, "SOFTWARE\\Test", values, std::size(values)};
    memory::SetWindowsDirectory("C:\\Windows");
    EXPECT_EQ(RegisterEntries(&entry, 1), 0);
    EXPECT_EQ(memory::Contents()["HKLM\\SOFTWARE\\Test"],
              (std::map<std::string, std::string>{{"lower", Sz("C:\\Windows\\a")},
                                                  {"upper", Sz("C:\\Windows\\b")},
                                                  {"mixed", Sz("C:\\Windows")},
                                                  {"short", Sz("<WinDir")},
                                                  {"inside", Sz("x<WinDir>\\c")},
                                                  {"spaced", Sz("<Win Dir>\\d")},
                                                  {"twice", Sz("C:\\Windows<WinDir>")},
                                                  {"empty", Sz("")}}));
}

TEST_F(Registration, UnregisteringNothingChangesNothing) {
    for (bool system : {false, true}) {
        memory::Reset();
        Snapshot before = system ? AddSystemKeys() : Snapshot{};
        EXPECT_EQ(DllUnregisterServer(), 0);
        EXPECT_EQ(memory::Contents(), before) << "system keys " << system;
        EXPECT_EQ(memory::OpenKeyCount(), 0);
    }
}

// On a live system the walk stops at SOFTWARE and CLSID; on an empty registry nothing holds them.
TEST_F(Registration, UnregisteringRemovesEveryKeyItCreated) {
    for (bool system : {false, true}) {
        memory::Reset();
        Snapshot before = system ? AddSystemKeys() : Snapshot{};
        ASSERT_EQ(DllRegisterServer(), 0);
        EXPECT_EQ(DllUnregisterServer(), 0);
        EXPECT_EQ(memory::Contents(), before) << "system keys " << system;
        EXPECT_EQ(memory::OpenKeyCount(), 0);
    }
}

// Only the module's own values go; a key holding anything else stops the walk up.
TEST_F(Registration, ForeignEntriesSurviveWithTheirAncestors) {
    Snapshot system = AddSystemKeys();

    ASSERT_EQ(DllRegisterServer(), 0);
    memory::AddValue(RegistryRoot::LocalMachine, "SOFTWARE\\VLM\\TTS\\V6.0\\TPP\\ENG_GB", "Foreign", Sz("kept"));
    EXPECT_EQ(DllUnregisterServer(), 0);
    Snapshot expected = system;
    AddPath(expected, kEngGb);
    expected[kEngGb] = {{"Foreign", Sz("kept")}};
    EXPECT_EQ(memory::Contents(), expected);

    memory::Reset();
    system = AddSystemKeys();
    ASSERT_EQ(DllRegisterServer(), 0);
    memory::AddKey(RegistryRoot::LocalMachine, "SOFTWARE\\VLM\\TTS\\V6.0\\TPP\\ENG_US");
    memory::AddKey(RegistryRoot::ClassesRoot, "CLSID\\{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}\\MiscInfo\\Extra");
    EXPECT_EQ(DllUnregisterServer(), 0);
    expected = system;
    AddPath(expected, "HKLM\\SOFTWARE\\VLM\\TTS\\V6.0\\TPP\\ENG_US");
    AddPath(expected, kMiscInfo + "\\Extra");
    EXPECT_EQ(memory::Contents(), expected);
    EXPECT_EQ(memory::OpenKeyCount(), 0);
}

// A failing call ends only the work it belongs to; the export still answers S_OK.
TEST_F(Registration, UnregistrationIgnoresFailures) {
    struct Case {
        Call call;
        int occurrence;
        std::string keptKey;                  // the deepest key left behind
        std::vector<std::string> keptValues;  // the module's values left under it
    };
    const std::string kTpp = "HKLM\\SOFTWARE\\VLM\\TTS\\V6.0\\TPP";
    const Case cases[] = {
        {Call::OpenKey, 1, kEngGb, {"CTX_TEXT", "Language"}},  // values not deleted, so not empty
        {Call::DeleteValue, 1, kEngGb, {"CTX_TEXT"}},
        {Call::QueryCounts, 1, kEngGb, {}},  // emptiness unknown: kept
        {Call::CloseKey, 2, kEngGb, {}},     // the emptiness check's close
        {Call::DeleteKey, 1, kEngGb, {}},
        {Call::DeleteKey, 2, kTpp, {}},  // ENG_GB went, TPP could not
        {Call::OpenKey, 8, kMiscInfo, {"Command", "Description", "Manufacturer", "Name", "Version"}},  // row 2
    };
    for (const Case &c : cases) {
        memory::Reset();
        Snapshot system = AddSystemKeys();
        ASSERT_EQ(DllRegisterServer(), 0);
        Snapshot registered = memory::Contents();
        memory::FailCall(c.call, c.occurrence);
        SCOPED_TRACE(testing::Message() << "failing call " << static_cast<int>(c.call) << " #" << c.occurrence);
        EXPECT_EQ(DllUnregisterServer(), 0);
        Snapshot expected = system;
        AddPath(expected, c.keptKey);
        for (const std::string &name : c.keptValues) expected[c.keptKey][name] = registered[c.keptKey][name];
        EXPECT_EQ(memory::Contents(), expected);
        EXPECT_EQ(memory::OpenKeyCount(), c.call == Call::CloseKey ? 1 : 0);  // a failed close keeps its key open
    }
}

}  // namespace
