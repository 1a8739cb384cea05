#pragma once

#include <initializer_list>
#include <string>

namespace kv {

// The program's texts are written in Russian, its source language; a translation replaces them
// when the user's language is another. The Qt-free layers reach the translation through this
// seam, which the program entry fills in and which returns the source text while it is empty.
// Texts go by (context, text): the context is the subject of the file the text is written in
// ("AnalyzerEngine", "RecordText"), the text is the Russian source, UTF-8, with %1..%9 where
// numbers and names go (withArguments), never pieced together, so that a translation can put
// them where its language wants them.
using TranslateFunction = std::string (*)(const char* context, const char* text);

// nullptr: the source texts again. Set once at start-up, before any thread that speaks.
void setTranslateFunction(TranslateFunction function);

// The text in the program's language. lupdate finds every call written as
// translate("Context", "text") with both literals in place.
std::string translate(const char* context, const char* text);

// The text with %1..%9 replaced by the arguments in order (%1 is the first); a number with no
// argument, and anything else after a "%", stays as written.
std::string withArguments(const std::string& text, std::initializer_list<std::string> arguments);

}  // namespace kv

// Marks a text in a table for translation without translating it there: lupdate takes it as
// QT_TRANSLATE_NOOP (the build tells it so), and the code translates the entry where it is
// shown, with translate(context, entry).
#define KV_TRANSLATE_NOOP(context, text) text
