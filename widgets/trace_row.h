#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

namespace kv {

// One row of samples, one character cell of the row's font per sample: "¯" for a high sample,
// "_" for a low one, from the left edge; what does not fit is clipped. The visible cells are
// kept in a picture of the row, drawn from two glyph pictures rendered once per font; a repaint
// adds only the cells appended since the last one, so its cost does not grow with the number of
// samples. A change of the samples repaints only the cells whose picture changes: once the row
// is full, further samples repaint nothing.
class TraceRow : public QWidget {
    Q_OBJECT
  public:
    using CountFn = std::function<std::size_t()>;
    using LevelFn = std::function<bool(std::size_t index)>;

    explicit TraceRow(QWidget* parent = nullptr);

    // Where the samples come from; read at paint time.
    void setSamples(CountFn count, LevelFn level);
    // To be called after every change of the samples. Between two calls samples may only be
    // appended; a row that shrank (was emptied) is compared cell by cell with what it shows.
    void samplesChanged();
    // While held, samplesChanged() only takes note; the last release repaints, once, the cells
    // that differ from what the row showed at the first hold. Holds nest.
    void holdRepaints();
    void releaseRepaints();
    void setColours(const QColor& text, const QColor& background);

    // The width of one sample's cell in the row's font.
    int cellWidth() const { return cellWidth_; }
    // How many cells are at least partly visible.
    int visibleCells() const;
    // Left edge of the cell of sample index (0-based), in the row's coordinates.
    int cellLeft(std::size_t index) const { return static_cast<int>(index) * cellWidth_; }
    // The row's samples as text; built on demand, not used for drawing.
    QString caption() const;
    // What the row holds, for a screen reader: "Отсчётов: 12; последний: высокий уровень".
    QString description() const;

    // The paint path of the row, also for off-screen rendering.
    void paintCells(QPainter& painter) const;

  signals:
    void cellWidthChanged(int width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void renderGlyphs();
    void invalidateCells();
    void updateCache() const;
    std::size_t sampleCount() const { return count_ ? count_() : 0; }
    std::size_t shownCells() const;
    void repaintChangedCells();
    void repaintAll();

    CountFn count_;
    LevelFn level_;
    QColor text_ = QColor(0, 255, 0);
    QColor background_ = Qt::black;
    int cellWidth_ = 1;
    QPixmap high_;
    QPixmap low_;
    mutable QPixmap cache_;
    mutable std::size_t cachedCells_ = 0;

    // What the screen shows, or will once the requested repaint has run: the level of each
    // visible cell that holds a sample.
    std::vector<bool> shown_;
    std::size_t knownCount_ = 0;  // samples at the last samplesChanged()
    bool emptied_ = false;        // the samples shrank since shown_ was brought up to date
    int holds_ = 0;
    bool paintedWhileHeld_ = false;
};

}  // namespace kv
