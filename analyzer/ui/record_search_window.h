#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

#include "analyzer/engine/record_view/record_search.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kv {

class RecordLanes;

// "Поиск в записи": pulses shorter or longer than a width on an input, or a level pattern of
// the four inputs, over the whole record the viewer shows, listed with their times; choosing a
// hit puts the cursors on it and brings it into view. Its buttons also jump the active cursor
// to the previous or next glitch mark and to the previous or next edge of the chosen input.
class RecordSearchWindow : public QDialog {
    Q_OBJECT
  public:
    // How many hits are listed at most.
    static constexpr std::size_t kMaxHits = 10'000;

    explicit RecordSearchWindow(RecordLanes& lanes, QWidget* parent = nullptr);

    struct Controls {
        QComboBox* KindBox = nullptr;              // pulse shorter / pulse longer / levels
        QComboBox* InputBox = nullptr;             // the input of a pulse or of a jump to an edge
        QComboBox* LevelBox = nullptr;             // high / low / either
        QLineEdit* WidthEdit = nullptr;            // ms
        std::array<QComboBox*, 4> PatternBoxes{};  // any / high / low, inputs 1..4
        QPushButton* FindButton = nullptr;
        QLabel* CountLabel = nullptr;
        QTreeWidget* HitList = nullptr;
        QPushButton* PreviousGlitchButton = nullptr;
        QPushButton* NextGlitchButton = nullptr;
        QPushButton* PreviousEdgeButton = nullptr;
        QPushButton* NextEdgeButton = nullptr;
    };
    const Controls& controls() const { return controls_; }

    // Searches the record shown; raises a failure on a width that is no positive number.
    void find();
    // Puts the cursors on hit `row` of the list.
    void showHit(int row);
    // The active cursor to the nearest glitch mark or edge of the chosen input; nothing when
    // there is none that way.
    void jumpToGlitch(bool forward);
    void jumpToEdge(bool forward);

    const std::vector<SearchHit>& hits() const { return hits_; }

  private:
    void kindChanged();
    std::int64_t widthNs() const;

    RecordLanes& lanes_;
    Controls controls_;
    std::vector<SearchHit> hits_;
};

}  // namespace kv
