/*
 * Formats times, frequencies and percentages for reading, and chooses the step and the labels of a
 * time axis. The readouts pass through one number formatter, which sets the decimal separator and
 * drops the sign of a rounded zero. Durations and tick labels share a table of units ordered from
 * seconds down to nanoseconds. For an axis, the step is chosen first and then passed along with
 * each mark's time, since the step decides how many decimals a label needs.
 */
#include "analyzer/engine/record/time_text.h"

#include <cmath>
#include <cstdio>

#include "core/translate.h"

namespace kv {

namespace {

// The decimal separator of the program's language: the comma in Russian, "1.5 ms" in English,
// where "1,5" would read as fifteen.
char decimalSeparator() {
    const std::string separator = translate("TimeText", ",");
    // The result is one char, so a translation that is not exactly one byte long falls back to the
    // comma.
    return separator.size() == 1 ? separator[0] : ',';
}

// With three decimals, -0.0004 is printed as "-0.000", becomes "-0,000" and ends as "0,000". A
// value such as -0.5 keeps its sign because of the 5.
std::string withComma(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string text(buffer);
    const char separator = decimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    if (text == "-0" || text.rfind("-0.", 0) == 0 || text.rfind("-0,", 0) == 0) {
        // A value that rounds to zero shows no sign.
        bool zero = true;
        for (char c : text.substr(1))
            if (c != '0' && c != separator) zero = false;
        if (zero) text.erase(0, 1);
    }
    return text;
}

struct Unit {
    double ns;
    const char* name;
};

// "%1 мс": the number and its unit, translated where shown.
const Unit kUnits[] = {{1e9, KV_TRANSLATE_NOOP("TimeText", "%1 с")},
                       {1e6, KV_TRANSLATE_NOOP("TimeText", "%1 мс")},
                       {1e3, KV_TRANSLATE_NOOP("TimeText", "%1 мкс")},
                       {1, KV_TRANSLATE_NOOP("TimeText", "%1 нс")}};

// The first unit that fits wins, so the table must stay in falling order. The size is compared
// without its sign, so -2e6 ns is also shown in milliseconds.
const Unit& unitFor(double ns) {
    for (const Unit& u : kUnits)
        if (std::fabs(ns) >= u.ns) return u;
    // Below one nanosecond, zero included, no unit fits and nanoseconds are used.
    return kUnits[3];
}

}  // namespace

std::string durationText(double ns) {
    const Unit& u = unitFor(ns);
    // Seconds get six decimals and so still show microseconds, nanoseconds get none, and the two
    // units between get three.
    const int decimals = u.ns == 1e9 ? 6 : (u.ns == 1 ? 0 : 3);
    return withArguments(translate("TimeText", u.name), {withComma(ns / u.ns, decimals)});
}

// The limits are compared without the sign: 12500 gives "12,500 кГц" and 999 stays in hertz with
// three decimals.
std::string frequencyText(double hz) {
    if (std::fabs(hz) >= 1e6)
        return withArguments(translate("TimeText", "%1 МГц"), {withComma(hz / 1e6, 3)});
    if (std::fabs(hz) >= 1e3)
        return withArguments(translate("TimeText", "%1 кГц"), {withComma(hz / 1e3, 3)});
    return withArguments(translate("TimeText", "%1 Гц"), {withComma(hz, 3)});
}

std::string percentText(double percent) {
    return withComma(percent, 1) + " %";
}

double tickStepNs(double minSpacingNs) {
    // Written as a negation so that NaN also gives a step of 1, as does any spacing of 1 ns or
    // less, which keeps the logarithm below from seeing zero or a negative number.
    if (!(minSpacingNs > 1)) return 1;
    // The power of ten at or below the spacing. For 30 it is 10, and the loop tries 10, 20 and
    // then takes 50; for 70 it goes on to 100.
    const double decade = std::pow(10.0, std::floor(std::log10(minSpacingNs)));
    // The tiny tolerance lets a spacing that is already a round step pass despite rounding in
    // log10 and pow, instead of being pushed to the next step.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= minSpacingNs * (1 - 1e-12)) return m * decade;
    return 10 * decade;
}

std::string tickText(double ns, double stepNs) {
    // A mark computed by adding steps may miss zero by a rounding error, so anything nearer than
    // half a step is labelled as zero, without a unit.
    if (std::fabs(ns) < stepNs / 2) return "0";
    // The unit of the step, or a larger one when the step divides it evenly.
    const Unit& u = unitFor(std::fabs(ns) >= stepNs ? std::fabs(ns) : stepNs);
    const Unit& stepUnit = unitFor(stepNs);
    const Unit& shown = u.ns > stepUnit.ns ? u : stepUnit;
    int decimals = 0;
    // One decimal is added for each tenfold cut until the step can be told. For 1.5 s with a step
    // of 0.5 s, 1e9 is above 5e8 and 1e8 is not, so one decimal gives "1,5 с". The tolerance
    // absorbs errors of the division, and nine decimals are the limit.
    for (double resolution = shown.ns; resolution > stepNs * (1 + 1e-9) && decimals < 9;
         resolution /= 10)
        ++decimals;
    return withArguments(translate("TimeText", shown.name), {withComma(ns / shown.ns, decimals)});
}

}  // namespace kv
