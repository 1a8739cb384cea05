#pragma once

class QPainter;
class QPalette;
class QRect;

namespace kv {

// The program's focus mark, as the design's buttons show it: a dotted frame in the colour of
// the button text, three pixels inside the control's edges, within its bevel. Drawn by the
// speed buttons, the bitmap buttons and the digit pickers while they have the focus.
void drawFocusFrame(QPainter& painter, const QRect& control, const QPalette& colours);

}  // namespace kv
