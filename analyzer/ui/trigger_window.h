#pragma once

#include <QDialog>

#include "analyzer/engine/analyzer_view.h"
#include "analyzer/ui/trigger_window_names.h"
#include "widgets/speed_button.h"

namespace kv {

// "Синхронизация": which signal starts a triggered capture and on which edge. Plain state that
// the analyzer reads; no handlers of its own.
class TForm4 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);

    // No creation actions.
    void FormCreate() {}

    TriggerSource source() const;
    TriggerEdge edge() const;

    // The design's controls by their names; the window owns them. For the program entry's
    // pictures and for tests; the window's own code is the only one that changes them.
    struct Controls {
        SpeedButton* SpeedButton1 = nullptr;
        SpeedButton* SpeedButton2 = nullptr;
        SpeedButton* SpeedButton3 = nullptr;
        SpeedButton* SpeedButton4 = nullptr;
        SpeedButton* SpeedButton5 = nullptr;
        SpeedButton* SpeedButton6 = nullptr;
        SpeedButton* SpeedButton7 = nullptr;
        SpeedButton* SpeedButton8 = nullptr;
        SpeedButtonGroup* SourceGroup = nullptr;
        SpeedButtonGroup* EdgeGroup = nullptr;

        // The same by what they are (the names in trigger_window_names.h).
        SpeedButton* sourceButton(TriggerSource source) const {
            SpeedButton* const buttons[] = {SpeedButton1, SpeedButton2, SpeedButton3,
                                            SpeedButton4, SpeedButton5, SpeedButton6};
            return buttons[trigger_window::slot(source)];
        }
        SpeedButton* risingButton() const { return SpeedButton7; }
        SpeedButton* fallingButton() const { return SpeedButton8; }
    };
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
};

}  // namespace kv
