/*
 * Draws button pictures with QPainter instead of loading image files. A waveform's four states are
 * the same polyline stroked in different colours on transparent pixmaps, and the check mark is one
 * stroke of three points. Sizes come from the design metrics at the moment of drawing, so a
 * finished picture does not follow a later change of scale.
 */
#include "widgets/button_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "widgets/design_metrics.h"

namespace kv {

namespace {

QPixmap drawPolyline(const std::vector<QPoint>& points, QSize designSize, const QColor& colour,
                     const QColor& relief = QColor()) {
    const double f = designFactor();
    const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const QSize size(dp(designSize.width()), dp(designSize.height()));
    // The pixmap is allocated in device pixels, while painting stays in logical ones: a 32 by 10
    // picture at factor 0.8 and ratio 2 is 26 by 8 logical and 52 by 16 stored.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto stroke = [&](const QColor& c, QPointF shift) {
        QPen pen(c, std::max(1.0, 2.0 * f), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        QPainterPath path;
        // The pen is centred on the path, so y + 1 puts it between the line's two rows: at factor
        // 1, y = 3 gives a centre of 4 and a stroke from 3 to 5.
        for (std::size_t i = 0; i < points.size(); ++i) {
            // x is an edge between design pixels, y the upper row of the line.
            const QPointF p(points[i].x() * f + shift.x(), (points[i].y() + 1) * f + shift.y());
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.drawPath(path);
    };
    // The relief goes first, so that the main stroke covers it where they overlap. The default
    // colour is invalid and means no relief.
    if (relief.isValid()) stroke(relief, QPointF(1, 1));
    stroke(colour, QPointF(0, 0));
    return pixmap;
}

}  // namespace

ButtonPictures waveformPictures(const std::vector<QPoint>& polyline, QSize designSize) {
    const QColor navy(0, 0, 128);
    ButtonPictures p;
    p.normal = drawPolyline(polyline, designSize, Qt::black);
    p.disabled = drawPolyline(polyline, designSize, QColor(128, 128, 128), Qt::white);
    p.pressed = drawPolyline(polyline, designSize, navy);
    p.down = drawPolyline(polyline, designSize, navy);
    return p;
}

QIcon checkMarkIcon() {
    const int side = dp(18);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Width and points are fractions of the side, which keeps the mark's proportions: a side of 18
    // gives a stroke 3 wide.
    QPen pen(QColor(0, 128, 0), std::max(2.0, side / 6.0), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF points[] = {
        {side * 0.18, side * 0.52}, {side * 0.42, side * 0.78}, {side * 0.84, side * 0.24}};
    painter.drawPolyline(points, 3);
    return QIcon(pixmap);
}

}  // namespace kv
