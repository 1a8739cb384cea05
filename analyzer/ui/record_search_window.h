#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analyzer/engine/record_view/record_search.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kv {

class FileJob;
class RecordLanes;
class ViewSource;

// "Поиск в записи": pulses shorter or longer than a width on an input, or a level pattern of
// the four inputs, over the whole record the viewer shows, listed with their times; choosing a
// hit puts the cursors on it and brings it into view. Its buttons also jump the active cursor
// to the previous or next glitch mark and to the previous or next edge of the chosen input.
// A record file (tens of millions of samples) is searched by a job on a thread of its own, with
// a reader of its own, a progress bar and "Отменить"; a record in memory where it is.
class RecordSearchWindow : public QDialog {
    Q_OBJECT
  public:
    // How many hits are listed at most.
    static constexpr std::size_t kMaxHits = 10'000;

    explicit RecordSearchWindow(RecordLanes& lanes, QWidget* parent = nullptr);
    ~RecordSearchWindow() override;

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
        QProgressBar* SearchProgress = nullptr;     // shown while a search runs in the background
        QPushButton* SearchCancelButton = nullptr;  // and its "Отменить"
    };
    const Controls& controls() const { return controls_; }

    // Searches the record shown; raises a failure on a width that is no positive number. A
    // search in the background lists its hits when it ends; a new one cancels it.
    void find();
    bool searching() const { return job_ != nullptr; }
    void cancelSearch();
    // Waits until a background search has ended and its hits are listed.
    void waitForSearch();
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
    void showResult(SearchResult result, bool pattern);
    void searchFinished();

    RecordLanes& lanes_;
    Controls controls_;
    std::vector<SearchHit> hits_;

    // The background search: its job, what it finds, and the samples it was asked about.
    std::unique_ptr<FileJob> job_;
    std::shared_ptr<SearchResult> found_;
    const ViewSource* searched_ = nullptr;
    bool searchedPattern_ = false;
    QTimer* watch_ = nullptr;
};

}  // namespace kv
