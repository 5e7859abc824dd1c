// ReadSettings record: creation with its defaults and the checked setters.
#include "core/read_settings.h"

// Creates, destroys and updates the settings record in host memory. Every field is set here,
// because Allocate promises no cleared memory.
ReadSettings *CreateSettings(const ResourceTable &table) {
    auto *settings = static_cast<ReadSettings *>(Allocate(table, sizeof(ReadSettings)));
    if (!settings) return nullptr;
    settings->spellMode = 0;
    settings->spellOn = 0;
    settings->pronOn = 0;
    settings->readMode = kReadSentence;
    settings->eventMask = kDefaultEventMask;
    return settings;
}

void DestroySettings(const ResourceTable &table, ReadSettings *settings) {
    if (settings) Release(table, settings);
}

bool SetReadMode(ReadSettings &settings, uint32_t value) {
    // The unsigned comparison also refuses a negative number converted by the caller: -1 arrives
    // as 4294967295.
    if (value > kReadTerminator) return false;
    settings.readMode = static_cast<int32_t>(value);
    return true;
}
