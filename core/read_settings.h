// ReadSettings: read mode, event mask and the modes carried at the last message boundary.
#pragma once

#include <cstdint>

#include "core/resources.h"

enum ReadMode : int32_t { kReadSpell = 0, kReadWord = 1, kReadSentence = 2, kReadTerminator = 3 };

constexpr uint32_t kDefaultEventMask = 0xfff9;

struct ReadSettings {
    int32_t spellMode;   // MK_SPELLMODE value in force at the last message boundary
    int32_t spellOn;     // MK_SPELL value there
    int32_t pronOn;      // MK_PRON value there
    int32_t readMode;    // 0 spell, 1 word, 2 sentence, 3 terminator
    uint32_t eventMask;  // output-event kinds to make
};

ReadSettings *CreateSettings(const ResourceTable &table);
void DestroySettings(const ResourceTable &table, ReadSettings *settings);
// False (record unchanged) when value, taken as unsigned, is above 3.
bool SetReadMode(ReadSettings &settings, uint32_t value);
