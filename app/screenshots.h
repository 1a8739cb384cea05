#pragma once

#include <QString>

#include "core/clock.h"

namespace kv {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TAbout;

struct Windows {
    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TForm2* form2 = nullptr;
    TAbout* about = nullptr;
    TForm4* form4 = nullptr;
};

// Renders every window into dir as PNG files, the main window in the middle of a single sweep
// on the simulation, whose time `clock` is advanced one sampling period per tick.
// Returns false when a file cannot be written.
bool writeScreenshots(const QString& dir, const Windows& windows, FakeClock& clock);

}  // namespace kv
