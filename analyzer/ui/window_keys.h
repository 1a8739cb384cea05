#pragma once

#include <QKeyCombination>
#include <QString>

#include <vector>

namespace kv {

// One line of the help: the keys that do one thing, what they do and, for keys that a control
// of its own takes, that control's objectName.
struct KeyUse {
    std::vector<QKeyCombination> keys;
    const char* meaning;
    const char* control = nullptr;
};

// The keys of one of the program's windows: its caption and its objectName (F1 there opens the
// help on it; empty: what every window does).
struct WindowKeys {
    const char* title;
    const char* window;
    std::vector<KeyUse> uses;
};

// Every window's keys, in the order the help lists them. The titles and meanings are the
// Russian sources (context "kv::HelpWindow"), shown through HelpWindow::tr; the pattern editor's
// mnemonics are those of its captions in the program's language (the list is made again when
// that changes, and the one returned before is gone then).
const std::vector<WindowKeys>& windowKeys();

// The keys as the help shows them: those with the same modifiers after one prefix, "Shift+←/→",
// groups separated by commas.
QString keysText(const std::vector<QKeyCombination>& keys);

}  // namespace kv
