#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <cstddef>
#include <functional>

namespace kv {

// One row of samples, one character cell of the row's font per sample: "¯" for a high sample,
// "_" for a low one, from the left edge; what does not fit is clipped. The visible cells are
// kept in a picture of the row, drawn from two glyph pictures rendered once per font; a repaint
// adds only the cells appended since the last one, so its cost does not grow with the number of
// samples.
class TraceRow : public QWidget {
    Q_OBJECT
  public:
    using CountFn = std::function<std::size_t()>;
    using LevelFn = std::function<bool(std::size_t index)>;

    explicit TraceRow(QWidget* parent = nullptr);

    // Where the samples come from; read at paint time.
    void setSamples(CountFn count, LevelFn level);
    // To be called after every change of the samples. Between two calls samples may only be
    // appended; a row that shrank (was emptied) is redrawn from its first cell.
    void samplesChanged();
    void setColours(const QColor& text, const QColor& background);

    // The width of one sample's cell in the row's font.
    int cellWidth() const { return cellWidth_; }
    // How many cells are at least partly visible.
    int visibleCells() const;
    // Left edge of the cell of sample index (0-based), in the row's coordinates.
    int cellLeft(std::size_t index) const { return static_cast<int>(index) * cellWidth_; }
    // The row's samples as text; built on demand, not used for drawing.
    QString caption() const;

    // The paint path of the row, also for off-screen rendering.
    void paintCells(QPainter& painter) const;

  signals:
    void cellWidthChanged(int width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void renderGlyphs();
    void invalidateCells();
    void updateCache() const;
    std::size_t sampleCount() const { return count_ ? count_() : 0; }

    CountFn count_;
    LevelFn level_;
    QColor text_ = QColor(0, 255, 0);
    QColor background_ = Qt::black;
    int cellWidth_ = 1;
    QPixmap high_;
    QPixmap low_;
    mutable QPixmap cache_;
    mutable std::size_t cachedCells_ = 0;
};

}  // namespace kv
