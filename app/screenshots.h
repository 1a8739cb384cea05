#pragma once

#include <string>
#include <vector>

#include "core/clock.h"

namespace kv {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TAbout;
class HelpWindow;
class RecordWindow;
class PatternWindow;
class UartAccess;

struct Windows {
    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TForm2* form2 = nullptr;
    TAbout* about = nullptr;
    RecordWindow* record = nullptr;
    TForm4* form4 = nullptr;
    PatternWindow* patterns = nullptr;  // the pattern editor that "Произв." opens
    HelpWindow* help = nullptr;         // "?" → "Справка"
    UartAccess* uart = nullptr;         // the registers the windows use
    // What the creation handlers failed with, each text once, for showMainWindow to report.
    std::vector<std::string> startUpFailures;
};

// Renders every window into dir (made if it does not exist) as PNG files: the main window in
// the middle of a single sweep on the simulation, whose time `clock` is advanced one sampling
// period per tick, the record's viewer over that sweep and a triggered capture after it, then
// over a sweep with glitches between its samples and over a capture by edges, and the pattern
// editor with a preset played on it, and the help on the viewer's keys. A folder or file that
// cannot be written fails with a message naming the folder and the reason.
void writeScreenshots(const std::string& dir, const Windows& windows, FakeClock& clock);

}  // namespace kv
