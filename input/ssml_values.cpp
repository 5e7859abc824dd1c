// Parsing of SSML's prosody, break and emphasis values, locale-free.
#include "input/ssml_values.h"

#include <cmath>

namespace tppin {

namespace {

int Clamp(double step) {
    long rounded = std::lround(step);
    return rounded < 1 ? 1 : rounded > 9 ? 9 : static_cast<int>(rounded);
}

// A decimal number with an optional sign at the front of text; the rest follows in unit.
bool Number(std::string_view text, double &value, int &sign, std::string_view &unit) {
    size_t i = 0;
    sign = 0;
    // The sign is reported apart from the value because 0 means that none was written: callers
    // read "10%" and "+10%" differently.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '+' ? 1 : -1;
    double whole = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            whole += (text[i] - '0') * scale;
            digits = true;
        }
    }
    // At least one digit is needed, so "+" and "." fail while ".5" and "5." pass. The 1e9 ceiling
    // also stops overlong digit runs and keeps the callers' step sums within what lround can
    // return.
    if (!digits || whole > 1e9) return false;
    value = sign < 0 ? -whole : whole;
    // The rest is kept as written, blanks too, so "10 %" yields " %", which matches no unit below.
    unit = text.substr(i);
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The five labels from x-low to x-high on steps 1, 3, 5, 7, 9, plus "default".
bool Label(std::string_view value, const std::string_view names[5], int &step) {
    if (value == "default") {
        step = kNormalStep;
        return true;
    }
    for (int i = 0; i < 5; ++i)
        if (value == names[i]) {
            step = 1 + 2 * i;
            return true;
        }
    return false;
}

// Steps for a speed or loudness factor: twice as much is four steps up.
double FactorSteps(double factor) { return 4 * std::log2(factor); }

}  // namespace

// Labels and unsigned numbers set a step counted from normal; only a signed percentage builds on
// current. step is written only when the result is true.
bool RateStep(std::string_view value, int current, int &step) {
    static constexpr std::string_view names[5] = {"x-slow", "slow", "medium", "fast", "x-fast"};
    value = Trim(value);
    if (Label(value, names, step)) return true;
    double number = 0;
    int sign = 0;
    std::string_view unit;
    if (!Number(value, number, sign, unit)) return false;
    if (unit == "%") {
        if (sign != 0) {  // a change of the current rate
            // "-100%" or less would leave a factor of zero or below, for which log2 has no finite
            // value.
            if (100 + number <= 0) return false;
            // "+50%" from step 5 adds 4 * log2(1.5), about 2.34, and 7.34 rounds to 7.
            step = Clamp(current + FactorSteps((100 + number) / 100));
        } else {          // a share of the normal rate
            if (number <= 0) return false;
            // "90%" gives 5 + 4 * log2(0.9), about 4.39, so step 4.
            step = Clamp(kNormalStep + FactorSteps(number / 100));
        }
        return true;
    }
    if (unit.empty() && sign == 0 && number > 0) {  // a factor of the normal rate
        step = Clamp(kNormalStep + FactorSteps(number));
        return true;
    }
    return false;
}

// Percentages and semitones need a sign here; Hz may stand without one, and a bare number is
// refused.
bool PitchStep(std::string_view value, int current, int &step) {
    static constexpr std::string_view names[5] = {"x-low", "low", "medium", "high", "x-high"};
    value = Trim(value);
    if (Label(value, names, step)) return true;
    double number = 0;
    int sign = 0;
    std::string_view unit;
    if (!Number(value, number, sign, unit)) return false;
    if (unit == "%" && sign != 0) {
        step = Clamp(current + number / 10);  // a step for every tenth
    } else if (unit == "st" && sign != 0) {
        step = Clamp(current + number / 2);   // a step for every two semitones
    } else if (unit == "Hz" && sign != 0) {
        // 20 Hz make a step: "+50Hz" from 5 is 7.5, which rounds to 8.
        step = Clamp(current + number / 20);
    } else if (unit == "Hz" && number > 0) {
        // An absolute pitch: two semitones a step from a normal voice's 120 Hz.
        step = Clamp(kNormalStep + 6 * std::log2(number / 120));
    } else {
        return false;
    }
    return true;
}

bool VolumeStep(std::string_view value, int current, int &step) {
    static constexpr std::string_view names[5] = {"x-soft", "soft", "medium", "loud", "x-loud"};
    value = Trim(value);
    if (value == "silent") {
        // The scale has no zero, so silence shares the lowest step with "x-soft".
        step = 1;
        return true;
    }
    if (Label(value, names, step)) return true;
    double number = 0;
    int sign = 0;
    std::string_view unit;
    if (!Number(value, number, sign, unit)) return false;
    if (unit == "dB") {
        // A sign makes no difference to a raise: "6dB" and "+6dB" both add two steps.
        step = Clamp(current + number / 3);  // a step for every 3 dB
    } else if (unit == "%" && sign != 0) {
        step = Clamp(current + number / 10);
    } else if (unit.empty() && sign != 0) {
        // The range 0 to 100 is spread over the eight steps between 1 and 9, so "+25" adds 2.
        step = Clamp(current + number * 8 / 100);
    } else if (unit.empty() && number <= 100) {  // 0 to 100, as SSML 1.0 wrote volumes
        step = Clamp(1 + number * 8 / 100);
    } else {
        return false;
    }
    return true;
}

bool BreakTime(std::string_view value, uint32_t &milliseconds) {
    double number = 0;
    int sign = 0;
    std::string_view unit;
    // A minus sign is refused, even before 0; a plus is let through.
    if (!Number(Trim(value), number, sign, unit) || sign < 0) return false;
    if (unit == "s") {
        number *= 1000;
    } else if (unit != "ms") {
        return false;
    }
    // Number admits up to 1e9, which as seconds is 1e12 ms, so the cap has to come before the
    // rounding and the conversion to 32 bits.
    if (number > 10000000) number = 10000000;
    milliseconds = static_cast<uint32_t>(std::lround(number));
    return true;
}

// An empty strength matches no entry and returns false, unlike an empty emphasis level, which
// counts as moderate.
bool BreakStrength(std::string_view value, uint32_t &milliseconds) {
    static const struct {
        const char *name;
        uint32_t milliseconds;
    } strengths[] = {{"none", 0},     {"x-weak", 100}, {"weak", 250},
                     {"medium", 500}, {"strong", 750}, {"x-strong", 1200}};
    value = Trim(value);
    for (const auto &s : strengths)
        if (value == s.name) {
            milliseconds = s.milliseconds;
            return true;
        }
    return false;
}

bool EmphasisChange(std::string_view level, int &volume, int &pitch) {
    level = Trim(level);
    if (level == "strong") {
        volume = 2;
        pitch = 2;
    } else if (level == "moderate" || level.empty()) {
        volume = 1;
        pitch = 1;
    } else if (level == "reduced") {
        volume = -1;
        pitch = -1;
    } else if (level == "none") {
        // "none" succeeds with zero changes, which sets it apart from an unknown level, where both
        // outputs stay untouched.
        volume = 0;
        pitch = 0;
    } else {
        return false;
    }
    return true;
}

}  // namespace tppin
