#include "core/translate.h"

#include <gtest/gtest.h>

namespace {

TEST(Translate, WithoutATranslationTheSourceSpeaksAndAnInstalledOneReplacesIt) {
    EXPECT_EQ(kv::translate("AnalyzerEngine", "Порт"), "Порт");
    kv::setTranslateFunction(
        [](const char* context, const char* text) { return std::string(context) + "/" + text; });
    EXPECT_EQ(kv::translate("AnalyzerEngine", "Порт"), "AnalyzerEngine/Порт");
    kv::setTranslateFunction(nullptr);
    EXPECT_EQ(kv::translate("AnalyzerEngine", "Порт"), "Порт");
    // A table's entry is its source text until it is shown.
    const char* entry = KV_TRANSLATE_NOOP("RecordText", "такт");
    EXPECT_STREQ(entry, "такт");
}

TEST(Translate, ArgumentsGoWhereTheirNumbersStand) {
    const struct {
        const char* text;
        std::initializer_list<std::string> arguments;
        const char* expected;
    } cases[] = {
        {"Порт COM%1 занят", {"2"}, "Порт COM2 занят"},
        {"%2 of %1", {"COM2", "ttyS1"}, "ttyS1 of COM2"},  // a translation reorders them
        {"%1%1", {"x"}, "xx"},
        {"100% и %3", {"a"}, "100% и %3"},  // a lone "%" and a number with no argument stay
        {"%", {}, "%"},
        {"%1", {"%2"}, "%2"},  // an argument is not read again
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::withArguments(c.text, c.arguments), c.expected) << c.text;
}

}  // namespace
