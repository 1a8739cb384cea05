#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "analyzer/engine/record_view/view_source.h"

namespace kv {

// The four inputs of a record drawn as a logic analyzer draws them: levels joined by vertical
// edges over a time axis with tick marks, the sweep starts and trigger samples marked, and two
// cursors. Each pixel column is drawn from the level summary of the samples it covers, so the
// cost of a picture does not grow with the number of samples in view.
//
// Mouse: the wheel zooms around the pointer (with Shift it pans), dragging pans, dragging a
// cursor moves it, a click places t1 (right click or Shift+click: t2).
// Keyboard: Left/Right pan, PageUp/PageDown pan a whole view, Home/End go to the first and the
// newest samples, +/- zoom, 0 fits the record; 1 and 2 choose the cursor (placing it in the
// middle of the view when it is not placed), Shift+Left/Right move it by a pixel (with Ctrl by
// ten), Ctrl+Left/Right move it to the previous or next change of an input, Escape removes the
// cursors.
class RecordLanes : public QWidget {
    Q_OBJECT
  public:
    explicit RecordLanes(QWidget* parent = nullptr);

    // The samples shown; nullptr shows none. Read at paint time.
    void setSamples(const ViewSource* samples);
    const ViewSource* samples() const { return samples_; }
    // To be called when samples were added (or the oldest dropped); a new record needs
    // setSamples() again.
    void samplesChanged();

    // The time shown at the left edge of the traces, and the scale.
    double viewStartNs() const { return startNs_; }
    double nsPerPixel() const { return nsPerPixel_; }
    double viewEndNs() const { return startNs_ + nsPerPixel_ * traceWidth(); }
    // Scales are held between a few ns a pixel and the whole record in a quarter of the width.
    void setView(double startNs, double nsPerPixel);
    double coarsestNsPerPixel() const;
    // Zoom by a factor (above 1 shows more detail) keeping the time at trace x where it is.
    void zoomAt(double factor, double traceX);
    void zoom(double factor);
    void panPixels(double pixels);
    void fit();
    void showNewest();
    // Follow: the newest samples stay at the right edge as they come.
    bool following() const { return follow_; }
    void setFollowing(bool on);

    // The first and last moments a sample shows (the record's extent); equal when empty.
    std::int64_t recordStartNs() const;
    std::int64_t recordEndNs() const;
    // Times are shown counted from this moment: the first sample the record had when it was
    // given, or the first that came after.
    std::int64_t originNs() const { return originNs_; }

    // Cursors 0 (t1) and 1 (t2), in the samples' time.
    std::optional<std::int64_t> cursor(int which) const { return cursors_[which]; }
    void setCursor(int which, std::optional<std::int64_t> timeNs);
    void setActiveCursor(int which);
    // The active cursor's time, or the middle of the view when it is not placed.
    std::int64_t activeCursorOrMiddle() const;
    // Places the active cursor and keeps it in view.
    void moveActiveCursor(std::int64_t timeNs);
    // Brings [fromNs, toNs] into view: centred at the present scale, or zoomed out to fit.
    void keepInView(std::int64_t fromNs, std::int64_t toNs);

    // Geometry of the traces inside the widget.
    int traceLeft() const;
    int traceWidth() const;
    QRect laneRect(int input) const;  // input 0..3
    int xOf(double timeNs) const;
    double timeAt(int x) const;

    // The per-column summary of what is in view (for tests and the benchmark).
    const std::vector<ColumnLevels>& columns() const;

    // The lanes' accessible objects, "Lane1" .. "Lane4", and their names.
    QWidget* lane(int input) const { return lanes_[input]; }
    static QString inputName(int input);

    // Samples kept that carry a glitch mark for the input (0..3): it changed unseen between
    // that sample and the one before. From the source's summary.
    std::size_t glitchCount(int input) const;

    // Paints the whole picture; also for off-screen rendering.
    void paintPicture(QPainter& painter) const;

  signals:
    void viewChanged();
    void cursorsChanged();
    void followingChanged(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    double boundedScale(double nsPerPixel) const;
    void placeLanes();
    void takeOrigin();
    void viewMoved(bool byUser);
    void moveCursorToChange(bool forward);
    void moveCursorPixels(int pixels);
    std::optional<int> cursorNear(int x) const;
    void updateAccessibleTexts();
    void paintAxis(QPainter& painter, double stepNs) const;
    void paintLane(QPainter& painter, int input) const;
    void paintMarks(QPainter& painter, double stepNs) const;
    void paintGlitches(QPainter& painter, int input) const;

    const ViewSource* samples_ = nullptr;
    mutable std::vector<ColumnLevels> columns_;
    mutable bool columnsValid_ = false;
    std::array<QWidget*, 4> lanes_{};

    double startNs_ = 0;
    double nsPerPixel_ = 100'000;  // 10 pixels a millisecond
    bool follow_ = true;
    std::int64_t originNs_ = 0;
    bool originTaken_ = false;
    std::array<std::optional<std::int64_t>, 2> cursors_;
    int active_ = 0;

    // Mouse: what a press turned into.
    enum class Drag { None, Pending, Pan, Cursor };
    Drag drag_ = Drag::None;
    int dragCursor_ = 0;
    QPoint pressPos_;
    double pressStartNs_ = 0;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    Qt::KeyboardModifiers pressModifiers_;
};

}  // namespace kv
