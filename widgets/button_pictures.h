#pragma once

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <vector>

#include "widgets/speed_button.h"

namespace kv {

// The four states of a waveform picture: a polyline in design pixels inside a picture of
// designSize (x an edge between pixels, y the upper of the line's two rows), drawn two pixels
// thick, scaled to the screen. Normal black, disabled grey with a
// white relief, pressed and down navy.
ButtonPictures waveformPictures(const std::vector<QPoint>& designPolyline,
                                QSize designSize = QSize(32, 10));

// The stock check-mark picture of OK/Apply buttons.
QIcon checkMarkIcon();

}  // namespace kv
