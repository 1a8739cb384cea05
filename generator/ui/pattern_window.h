#pragma once

#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/qt/hires_timer.h"
#include "core/qt/hires_timer_control.h"
#include "core/uart_access.h"
#include "generator/engine/pattern/pattern_player.h"
#include "generator/ui/output_lines_window.h"
#include "generator/ui/pattern_library.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kv {

// "Произвольный сигнал на DTR и RTS": the pattern editor opened by the "Произв." buttons of
// outputs 2 and 3. A pattern is edited as a table of steps and as text, the two kept in step;
// it is played once or repeated, and each step's planned and actual moments are shown. Presets
// load into the editor; the user's own patterns are saved under a name in the program's
// settings. Closing the window only hides it; a pattern keeps playing.
//
// The lines and the output lines window: starting a pattern stops the square waves of both
// outputs and shows "Произв." down in both groups; the pattern then holds the lines, also
// after it ends or is stopped, until a level or square-wave button of either output is
// pressed, which stops the pattern and then does what it always does.
class PatternWindow : public QDialog, public PatternLines {
    Q_OBJECT
  public:
    PatternWindow(TForm3& outputs, UartAccess& uart, const Clock& clock, QWidget* parent = nullptr);
    ~PatternWindow() override;

    PatternPlayer& player() { return player_; }

    // PatternLines
    void openEditor() override;
    void releaseLines() override;
    std::optional<PatternStep> heldStep() const override;

    // Loads a preset by its name (patternPresets) as if chosen in the list.
    void loadPreset(const std::string& name);

    // "Пуск": plays the text's pattern; bad text fails and leaves a playing pattern as it is.
    void StartButtonClick();
    // "Стоп": the lines stay where the pattern put them.
    void StopButtonClick();
    void SaveButtonClick();
    void DeleteButtonClick();
    void AddStepButtonClick();
    void RemoveStepButtonClick();
    // The pacing timer's tick.
    void PatternTimerTimer();
    void settlePlay();

    // Its controls by our names (not a designed window); it owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        QComboBox* PresetBox = nullptr;
        QPushButton* DeleteButton = nullptr;
        QTableWidget* StepTable = nullptr;
        QPushButton* AddStepButton = nullptr;
        QPushButton* RemoveStepButton = nullptr;
        QPlainTextEdit* PatternText = nullptr;
        QLabel* TextStatus = nullptr;
        QLineEdit* NameEdit = nullptr;
        QPushButton* SaveButton = nullptr;
        QCheckBox* RepeatCheck = nullptr;
        QPushButton* StartButton = nullptr;
        QPushButton* StopButton = nullptr;
        QLabel* PlayStatus = nullptr;
        TcsHiResTimer* PatternTimer = nullptr;
    };
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
    void buildControls();
    void fillPresetBox(const QString& select = {});
    void chooseEntry(int index);
    void loadText(const QString& text, Playback playback, const QString& name);
    bool checkText();
    void textEdited();
    void rewriteText();
    void tableEdited(int row, int column);
    void setEdited(const Pattern& pattern);
    void fillTable();
    void showTimings();
    void showPlayback();
    // Both, at once.
    void showPlay();
    void updateButtons();
    std::optional<std::size_t> savedIndex(const QString& name) const;

    TForm3& outputs_;
    const Clock& clock_;
    HiResTimerControl pacing_;
    PatternPlayer player_;
    std::int64_t shownNs_ = 0;  // when the playback was last shown
    QTimer refresh_;            // while a pattern plays on the timer's thread
    std::vector<SavedPattern> saved_;
    Pattern edited_;  // the table's steps: the text's, when it parses
};

}  // namespace kv
