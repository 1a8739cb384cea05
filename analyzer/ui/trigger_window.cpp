/*
 * Lays out a dialog with two groups of buttons, six trigger sources and two edges, and turns the
 * checked buttons into enum values on request. The choice is kept nowhere but in the buttons, so
 * source() and edge() give the state at the moment of the call. The button order, the enum order
 * and the fallbacks of those two methods have to agree.
 */
#include "analyzer/ui/trigger_window.h"

#include "widgets/button_pictures.h"
#include "widgets/design_metrics.h"

namespace kv {

using namespace trigger_window;

namespace {

SpeedButton* button(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* b = new SpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    placeAt(b, left, top, width, height);
    return b;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(tr("Синхронизация"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 17));
    setFixedSize(dp(273), dp(149));
    move(dp(631), dp(529));

    controls_.SourceGroup = new SpeedButtonGroup(this);
    controls_.SourceGroup->setObjectName(QStringLiteral("SourceGroup"));
    // Filled in the order of TriggerSource, since Controls::sourceButton() picks a button by the
    // enum's value. Reordering the names or captions alone would label a button with another
    // source.
    SpeedButton* sources[6];
    const char* names[] = {kSourceButtons[0], kSourceButtons[1], kSourceButtons[2],
                           kSourceButtons[3], kSourceButtons[4], kSourceButtons[5]};
    // QT_TR_NOOP only marks the texts for the translation tools; tr() in the loop below translates
    // them.
    const char* captions[] = {QT_TR_NOOP("по входу 1"),       QT_TR_NOOP("по входу 2"),
                              QT_TR_NOOP("по входу 3"),       QT_TR_NOOP("по входу 4"),
                              QT_TR_NOOP("по тактам вых. 2"), QT_TR_NOOP("по тактам вых. 3")};
    for (int i = 0; i < 6; ++i) {
        // The buttons stand 24 apart and are 24 high, so they touch: the first starts at 2, the
        // last at 2 + 24 × 5 = 122 and ends at 146, inside the form's 149.
        sources[i] = button(this, names[i], 8, 2 + 24 * i, 161, 24);
        sources[i]->setText(tr(captions[i]));
        // The flag is true for index 3 alone, input 4, which is also what source() falls back to.
        controls_.SourceGroup->add(sources[i], i == 3);
    }
    controls_.SpeedButton1 = sources[0];
    controls_.SpeedButton2 = sources[1];
    controls_.SpeedButton3 = sources[2];
    controls_.SpeedButton4 = sources[3];
    controls_.SpeedButton5 = sources[4];
    controls_.SpeedButton6 = sources[5];

    // Edge pictures: a step from low to high and from high to low, 32 × 10.
    controls_.EdgeGroup = new SpeedButtonGroup(this);
    controls_.EdgeGroup->setObjectName(QStringLiteral("EdgeGroup"));
    controls_.SpeedButton7 = button(this, kRisingButton, 196, 26, 45, 23);
    // The y coordinate grows downwards: 8 is the low level and 0 the high one, so this line steps
    // up at x = 16.
    controls_.SpeedButton7->setPictures(waveformPictures({{0, 8}, {16, 8}, {16, 0}, {32, 0}}));
    controls_.SpeedButton8 = button(this, kFallingButton, 196, 50, 45, 23);
    controls_.SpeedButton8->setPictures(waveformPictures({{0, 0}, {16, 0}, {16, 8}, {32, 8}}));
    for (auto [b, hint] : {std::pair{controls_.SpeedButton7, QT_TR_NOOP("По фронту")},
                           std::pair{controls_.SpeedButton8, QT_TR_NOOP("По спаду")}}) {
        // These buttons carry a picture and no text, so the hint also serves as the name a screen
        // reader speaks.
        b->setToolTip(tr(hint));
        b->setAccessibleName(tr(hint));
    }
    controls_.EdgeGroup->add(controls_.SpeedButton7, true);
    controls_.EdgeGroup->add(controls_.SpeedButton8);
}

// SpeedButton4 is not tested: Input4 is the answer both when it is checked and when none of the
// six is.
TriggerSource TForm4::source() const {
    if (controls_.SpeedButton1->isChecked()) return TriggerSource::Input1;
    if (controls_.SpeedButton2->isChecked()) return TriggerSource::Input2;
    if (controls_.SpeedButton3->isChecked()) return TriggerSource::Input3;
    if (controls_.SpeedButton5->isChecked()) return TriggerSource::Output2Clocks;
    if (controls_.SpeedButton6->isChecked()) return TriggerSource::Output3Clocks;
    return TriggerSource::Input4;
}

// Anything but a checked SpeedButton8 counts as the rising edge, so the result is defined even
// with neither button checked.
TriggerEdge TForm4::edge() const {
    return controls_.SpeedButton8->isChecked() ? TriggerEdge::Falling : TriggerEdge::Rising;
}

}  // namespace kv
