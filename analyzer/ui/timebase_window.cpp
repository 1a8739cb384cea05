/*
 * Lays out a small fixed-size dialog in which two typed integers are multiplied into a third
 * field, and whose button asks for a new timebase. Data goes from the text of Edit1 and Edit2
 * through Edit2Change() into Edit3, and no value is copied into the instrument state.
 * BitBtn1Click() sets just a flag there, under the instrument lock, because another thread
 * consumes it. The handlers are connected last, once the fields they read exist.
 */
#include "analyzer/ui/timebase_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <mutex>

#include "analyzer/engine/analyzer_view.h"
#include "core/checked.h"
#include "core/instrument_lock.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"
#include "core/text_convert.h"
#include "widgets/bit_button.h"
#include "widgets/button_pictures.h"
#include "widgets/design_label.h"
#include "widgets/design_metrics.h"

namespace kv {

using namespace timebase_window;

namespace {

// The parent owns the new field. The object name is how tests find it, and the accessible name
// tells a screen reader what the field holds, since a line edit has no caption of its own.
QLineEdit* field(QWidget* parent, const char* name, const QString& text, const QRect& design,
                 const QString& accessibleName) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setFont(designFont(QStringLiteral("MS Sans Serif"), 17));
    placeAt(e, design.x(), design.y(), design.width(), design.height());
    e->setAccessibleName(accessibleName);
    return e;
}

}  // namespace

TForm2::TForm2(InstrumentState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Развертка"));
    // CustomizeWindowHint drops the platform's default title bar buttons, so the title and the
    // close button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 13));
    setFixedSize(dp(273), dp(101));
    move(dp(630), dp(395));

    const QFont heading = designFont(QStringLiteral("Arial"), 15, true, true);
    controls_.Label1 = designLabel(this, kClockPeriodCaption, tr("Такт анализа"), 8, 8, heading);
    controls_.Edit1 = field(this, kClockPeriodField, QString::fromUtf8(kStartClockPeriod),
                            QRect(8, 32, 73, 28), tr("Такт анализа, мс"));
    controls_.Label2 = designLabel(this, kClockPeriodUnit, tr("мс"), 88, 36, font());
    controls_.Label5 =
        designLabel(this, kAnalysisPeriodCaption, tr("Период анализа"), 144, 8, heading);
    // Shows its own start constant until the first edit: the start texts are set before
    // textChanged is connected, so nothing multiplies them. The three start constants must
    // therefore agree with each other.
    controls_.Edit3 = field(this, kAnalysisPeriodField, QString::fromUtf8(kStartAnalysisPeriod),
                            QRect(152, 32, 81, 28), tr("Период анализа, мс"));
    controls_.Label4 = designLabel(this, kAnalysisPeriodUnit, tr("мс"), 244, 36, font());
    controls_.Edit2 = field(this, kClockCountField, QString::fromUtf8(kStartClockCount),
                            QRect(152, 64, 57, 28), tr("Число тактов"));
    controls_.Label3 = designLabel(this, kClockCountCaption, tr("тактов"), 212, 68, font());
    // Buddies tie a caption to its field for assistive tools. The captions hold no '&', so no Alt
    // shortcut comes from this.
    controls_.Label1->setBuddy(controls_.Edit1);
    controls_.Label5->setBuddy(controls_.Edit3);
    controls_.Label3->setBuddy(controls_.Edit2);

    controls_.BitBtn1 = new BitButton(checkMarkIcon(), tr("Применить"), this);
    controls_.BitBtn1->setObjectName(QLatin1String(kApplyButton));
    placeAt(controls_.BitBtn1, 8, 68, 129, 25);
    // The window's default button: Enter in either field presses it.
    controls_.BitBtn1->setDefault(true);
    controls_.BitBtn1->setAutoDefault(false);
    // Tab goes the way the settings are made: clock period, number of clocks, Apply; the
    // computed period comes last.
    setTabOrder(controls_.Edit1, controls_.Edit2);
    setTabOrder(controls_.Edit2, controls_.BitBtn1);
    setTabOrder(controls_.BitBtn1, controls_.Edit3);

    // Every change of the text, each keystroke included, recomputes the period.
    for (QLineEdit* edit : {controls_.Edit1, controls_.Edit2})
        connectGuarded(edit, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connectGuarded(controls_.BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Both conversions and the product come before setText, so a failure in them leaves the old period
// standing. With 20 and 50 typed, Edit3 becomes "1000". Edit3's own textChanged is not connected
// here, so writing to it does not call this again.
void TForm2::Edit2Change() {
    const std::int32_t period = textToInt(controls_.Edit1->text().toStdString());
    const std::int32_t clocks = textToInt(controls_.Edit2->text().toStdString());
    controls_.Edit3->setText(QString::fromStdString(intToText(mul32(period, clocks))));
}

// The flag is set, not counted: several clicks before it is taken make one request. The lock is
// held for this one assignment and released on return.
void TForm2::BitBtn1Click() {
    const std::lock_guard lock(instrumentLock());  // the sampling thread's tick applies it
    state_.TimebasePending = 1;
}

}  // namespace kv
