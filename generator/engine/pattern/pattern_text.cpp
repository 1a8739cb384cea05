/*
 * Turns the typed form of a pattern into steps and back. Parsing cuts the text at each separator,
 * splits the piece into words with any blanks around "=" closed up, and lets a fresh StepParser
 * gather levels and a duration from them. Levels a step omits are taken from the step parsed just
 * before it, so steps must be handled in sequence. The finished list goes through checkPattern
 * before it is returned.
 */
#include "generator/engine/pattern/pattern_text.h"

#include <optional>
#include <vector>

#include "core/translate.h"

namespace kv {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// upperAscii leaves Cyrillic letters alone, so their accepted spellings are listed one by one;
// "мС" is not among them.
bool isMillisecondUnit(std::string_view s) {
    return upperAscii(s) == "MS" || s == "мс" || s == "МС" || s == "Мс";
}

// The words of one step; "DTR = 1", "DTR =1" and "DTR= 1" become "DTR=1".
std::vector<std::string> wordsOf(std::string_view step) {
    std::vector<std::string> raw;
    std::size_t i = 0;
    while (i < step.size()) {
        if (isBlank(step[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < step.size() && !isBlank(step[i])) ++i;
        raw.emplace_back(step.substr(start, i - start));
    }
    std::vector<std::string> words;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        std::string word = raw[k];
        // Joining repeats until neither side of the gap has "=": "DTR", "=", "1" grows to "DTR="
        // and then to "DTR=1". Raw words are never empty, so back() and front() are valid.
        while (k + 1 < raw.size() && (word.back() == '=' || raw[k + 1].front() == '='))
            word += raw[++k];
        words.push_back(std::move(word));
    }
    return words;
}

struct StepParser {
    std::size_t number;
    std::optional<bool> dtr, rts;
    std::optional<std::int32_t> duration;

    [[noreturn]] void failUnknown(const std::string& word) const {
        failStep(number, withArguments(translate("PatternText",
                                                 "непонятно «%1»: ожидается DTR=0 или DTR=1, "
                                                 "RTS=0 или RTS=1 и длительность в мс"),
                                       {word}));
    }

    void level(const std::string& word, std::size_t equals) {
        const std::string name = upperAscii(word.substr(0, equals));
        const std::string value = word.substr(equals + 1);
        std::optional<bool>* line = nullptr;
        if (name == "DTR") line = &dtr;
        if (name == "RTS") line = &rts;
        if (!line) failUnknown(word);
        if (line->has_value())
            failStep(number,
                     withArguments(translate("PatternText", "уровень %1 задан дважды"), {name}));
        if (value != "0" && value != "1")
            failStep(number,
                     withArguments(translate("PatternText", "уровень %1 «%2»: должно быть 0 или 1"),
                                   {name, value}));
        *line = value == "1";
    }

    // parse calls this only for a word that starts with a digit, so stoll below has at least one
    // digit to read.
    void length(const std::string& word) {
        std::size_t digits = 0;
        while (digits < word.size() && isDigit(word[digits])) ++digits;
        const std::string_view unit = std::string_view(word).substr(digits);
        if (!unit.empty() && !isMillisecondUnit(unit))
            failStep(number, withArguments(translate("PatternText",
                                                     "длительность «%1»: нужно целое число "
                                                     "миллисекунд"),
                                           {word}));
        if (duration) failStep(number, translate("PatternText", "длительность задана дважды"));
        const std::string shown = word.substr(0, digits);
        // More digits than the longest step has are out of range whatever they say.
        if (digits > std::to_string(kLongestStepMs).size()) failStepDuration(number, shown);
        // The digit count checked above keeps stoll from overflowing. Leading zeros count as
        // digits there, so a heavily padded number is refused as out of range.
        const long long ms = std::stoll(shown);
        if (ms < kShortestStepMs || ms > kLongestStepMs) failStepDuration(number, shown);
        duration = static_cast<std::int32_t>(ms);
    }

    PatternStep parse(const std::vector<std::string>& words, const PatternStep* previous) {
        bool lastWasLength = false;
        for (const std::string& word : words) {
            // Lets "100 мс" through as two words: a unit standing alone is skipped only right
            // after a duration, and anywhere else it ends in failUnknown.
            const bool unitAfterLength = lastWasLength && isMillisecondUnit(word);
            lastWasLength = false;
            if (unitAfterLength) continue;
            if (const std::size_t equals = word.find('='); equals != std::string::npos) {
                level(word, equals);
            } else if (isDigit(word.front())) {
                length(word);
                lastWasLength = true;
            } else {
                failUnknown(word);
            }
        }
        if (!previous) {
            if (!dtr) failStep(number, translate("PatternText", "не задан уровень DTR"));
            if (!rts) failStep(number, translate("PatternText", "не задан уровень RTS"));
        }
        if (!duration) failStep(number, translate("PatternText", "не задана длительность в мс"));
        // The false fallbacks are never reached, since a first step lacking either level has
        // already failed above.
        return {dtr.value_or(previous ? previous->dtr : false),
                rts.value_or(previous ? previous->rts : false), *duration};
    }
};

}  // namespace

Pattern parsePattern(std::string_view text) {
    Pattern pattern;
    std::size_t begin = 0;
    // After the last piece begin becomes text.size() + 1, which ends the loop. Text ending in ";"
    // gives one more, empty piece, skipped below.
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(";\n", begin);
        if (end == std::string_view::npos) end = text.size();
        std::string_view step = text.substr(begin, end - begin);
        // Removes the \r of a CRLF line break, which isBlank does not count as blank and which
        // would otherwise stick to the last word.
        if (!step.empty() && step.back() == '\r') step.remove_suffix(1);
        begin = end + 1;
        const std::vector<std::string> words = wordsOf(step);
        if (words.empty()) continue;
        // Counts only steps that hold words: in "DTR=1 RTS=0 100;; RTS=1 50" the last one is step
        // 2.
        const std::size_t number = pattern.size() + 1;
        if (number > kMostPatternSteps) failTooManySteps();
        StepParser parser{number, {}, {}, {}};
        pattern.push_back(parser.parse(words, pattern.empty() ? nullptr : &pattern.back()));
    }
    checkPattern(pattern);
    return pattern;
}

std::string patternText(const Pattern& pattern) {
    std::string text;
    for (const PatternStep& step : pattern) {
        if (!text.empty()) text += "; ";
        text += step.dtr ? "DTR=1 " : "DTR=0 ";
        text += step.rts ? "RTS=1 " : "RTS=0 ";
        text += std::to_string(step.durationMs);
    }
    return text;
}

}  // namespace kv
