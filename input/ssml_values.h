// The values of SSML attributes: prosody and emphasis on the module's 1..9 scales, pauses in ms.
#pragma once

#include <cstdint>
#include <string_view>

namespace tppin {

// The scale step that the module's tags take as normal.
constexpr int kNormalStep = 5;

// A rate, pitch or volume value of SSML applied to the current step; false when the value is not
// understood (the current step is kept). Labels, numbers, percentages, and relative values
// ("+10%", "-2st", "+3dB", "+20Hz") are understood as the attribute allows.
bool RateStep(std::string_view value, int current, int &step);
bool PitchStep(std::string_view value, int current, int &step);
bool VolumeStep(std::string_view value, int current, int &step);

// A break's time ("250ms", "1.5s") or strength ("none" .. "x-strong") in milliseconds; false when
// not understood.
bool BreakTime(std::string_view value, uint32_t &milliseconds);
bool BreakStrength(std::string_view value, uint32_t &milliseconds);

// Emphasis levels as volume and pitch changes in steps; false for an unknown level.
bool EmphasisChange(std::string_view level, int &volume, int &pitch);

}  // namespace tppin
