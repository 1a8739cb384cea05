#pragma once

#include <QDialog>

#include "analyzer/engine/analyzer_view.h"
#include "core/qt/controls/speed_button.h"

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

    SpeedButton* SpeedButton1;
    SpeedButton* SpeedButton2;
    SpeedButton* SpeedButton3;
    SpeedButton* SpeedButton4;
    SpeedButton* SpeedButton5;
    SpeedButton* SpeedButton6;
    SpeedButton* SpeedButton7;
    SpeedButton* SpeedButton8;
    SpeedButtonGroup* SourceGroup;
    SpeedButtonGroup* EdgeGroup;
};

}  // namespace kv
