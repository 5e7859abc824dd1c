// The module's class identifier under the engine's British English key, and its MiscInfo description.
#include "registration/registry_table.h"

namespace {

const RegistryValue kEngineValues[] = {
    {"CTX_TEXT", "{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}"},
    {"Language", "British English"},
};

// "<WinDir>" at the start of a datum stands for the Windows directory.
const RegistryValue kMiscInfoValues[] = {
    {"Name", "<WinDir>\\VELSYS\\Tpp\\QUILLA60.DLL"},
    {"Description", "Normal Text Processing"},
    {"Version", "V6.00"},
    {"Command", "Text"},
    {"Manufacturer", "Velmora"},
};

}  // namespace

const RegistryEntry kRegistryEntries[] = {
    {platform::RegistryRoot::LocalMachine, "SOFTWARE\\VLM\\TTS\\V6.0\\TPP\\ENG_GB", kEngineValues,
     sizeof kEngineValues / sizeof kEngineValues[0]},
    {platform::RegistryRoot::ClassesRoot, "CLSID\\{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}\\MiscInfo", kMiscInfoValues,
     sizeof kMiscInfoValues / sizeof kMiscInfoValues[0]},
};

const std::size_t kRegistryEntryCount = sizeof kRegistryEntries / sizeof kRegistryEntries[0];
