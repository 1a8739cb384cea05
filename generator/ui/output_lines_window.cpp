/*
 * Builds the generator's control panel from tables of names and design coordinates, and links it
 * to the engine in both directions. A click or a timer tick runs a short TForm3 handler that calls
 * the engine; the engine reads and changes the panel through the GeneratorView overrides near the
 * end. The control pointers in controls_ are filled while the constructor runs, so handlers and
 * view methods depend on that having finished, and FormCreate() comes after it. A registered
 * pattern editor can hold outputs 2 and 3, which changes what levelHighDown() answers until the
 * lines are released.
 */
#include "generator/ui/output_lines_window.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include <initializer_list>

#include "core/qt/connect_guarded.h"
#include "core/qt/decimal_separator.h"
#include "core/qt/failure_boundary.h"
#include "generator/engine/bit_rate.h"
#include "generator/engine/wave_shape.h"
#include "generator/ui/shape_pictures.h"
#include "widgets/button_pictures.h"
#include "widgets/design_label.h"
#include "widgets/design_metrics.h"

namespace kv {

using namespace output_lines;

namespace {

// Sets the captions of the three outputs apart from the other texts, which are black or take the
// window's colour.
const QColor kAqua(0, 255, 255);

// One flag feeds both trailing arguments of designFont, so a caption gets both or neither.
QFont arial(bool headline) {
    return designFont(QStringLiteral("Arial"), 15, headline, headline);
}

QFont sansSerif(int pixels) {
    return designFont(QStringLiteral("MS Sans Serif"), pixels);
}

// The parent owns the frame; the returned pointer is only a reference to it and needs no delete.
QFrame* bevel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameStyle(QFrame::Box | QFrame::Sunken);
    placeAt(f, left, top, width, height);
    return f;
}

// Gives a button with neither picture, group nor handler. The caller adds those, and stores the
// pointer in controls_ itself.
SpeedButton* button(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, int height, int fontPixels) {
    auto* b = new SpeedButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setFont(sansSerif(fontPixels));
    placeAt(b, left, top, width, height);
    return b;
}

// A frame of the design, by its member, name and design rectangle.
struct FrameRow {
    // Address of the Controls field to fill, so that one table both describes a frame and says
    // where its pointer goes.
    QFrame** member;
    const char* name;
    int left;
    int top;
    int width;
    int height;
};

// Later rows are created later and so lie above earlier ones, until the callers lower the frames
// behind the other controls.
void buildFrames(QWidget* parent, std::initializer_list<FrameRow> rows) {
    for (const FrameRow& r : rows)
        *r.member = bevel(parent, r.name, r.left, r.top, r.width, r.height);
}

// A caption of the design: its member, name, text, place, font, colour (none: the window's)
// and, for a caption that shows a value, what the value is.
struct CaptionRow {
    QLabel** member;
    const char* name;
    // Untranslated source text, marked with QT_TR_NOOP or taken from a start value;
    // buildCaptions() looks up the translation.
    const char* text;
    int left;
    int top;
    QFont font;
    QColor colour;
    const char* description;
};

// The translation goes through TForm3::tr because QT_TR_NOOP inside the class's methods files the
// texts under that context; another class's tr would not find them.
void buildCaptions(QWidget* parent, std::initializer_list<CaptionRow> rows) {
    for (const CaptionRow& r : rows) {
        QLabel* label =
            designLabel(parent, r.name, TForm3::tr(r.text), r.left, r.top, r.font, r.colour);
        // Plain captions carry a null description. Only labels whose text is a value need one,
        // since a number alone does not tell a screen reader what it measures.
        if (r.description != nullptr) label->setAccessibleDescription(TForm3::tr(r.description));
        *r.member = label;
    }
}

// Tooltip and accessible name are separate because outputs 2 and 3 share their short hints but
// need names that tell the two outputs apart.
void setHint(QWidget* widget, const QString& hint, const QString& accessibleName) {
    widget->setToolTip(hint);
    widget->setAccessibleName(accessibleName);
}

// No validator or input mask is set, so whatever is typed reaches the engine as text through
// sizeText() and burstPeriodText().
QLineEdit* field(QWidget* parent, const char* name, const QString& text, int left, int top,
                 const QString& accessibleName) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setFont(sansSerif(17));
    placeAt(e, left, top, 49, 28);
    e->setAccessibleName(accessibleName);
    return e;
}

// Fitted to the widest frequency and period texts the window can show: divisors from 1 to 120
// take every shape's frequency from kilohertz into three digits of hertz, 65535 gives the
// longest periods.
constexpr std::uint16_t kWidestTextDivisors[] = {1,  2,  3,  5,  10,  20,  30,
                                                 40, 50, 60, 80, 100, 120, 65535};

// Chooses one font for each label that suits the current text and those of all fourteen divisors
// for each shape. Later updates then only resize the label and the digits keep their size from one
// value to the next. Both labels and the frame must already be placed, since the room is measured
// from their positions.
void fitValueLabels(QLabel* frequency, QLabel* period, const QFrame* frame, char separator) {
    QStringList frequencies{frequency->text()};
    QStringList periods{period->text()};
    for (Shape shape : kAllShapes) {
        const std::uint16_t bits = waveShape(shape).periodBits;
        for (const std::uint16_t divisor : kWidestTextDivisors) {
            frequencies << QString::fromStdString(frequencyText(divisor, bits, separator));
            periods << QString::fromStdString(periodText(divisor, bits, separator));
        }
    }
    // The period ends inside the frame, the frequency before the period.
    const int periodRoom = frame->geometry().right() - frame->frameWidth() - period->x();
    // Leaves a gap of four design units between the texts. With the design's left edges of 16 and
    // 144, that is 144 - 4 - 16 = 124 units for the frequency.
    const int frequencyRoom = period->x() - dp(4) - frequency->x();
    period->setFont(fittedFont(period->font(), periods, periodRoom));
    frequency->setFont(fittedFont(frequency->font(), frequencies, frequencyRoom));
    period->adjustSize();
    frequency->adjustSize();
}

// Output 2 gives 0 and any other value gives 1, the same mapping as slot() for the name tables.
std::size_t outputIndex(HandshakeOutput output) {
    return output == HandshakeOutput::Output2 ? 0 : 1;
}

}  // namespace

// The engine receives this window as its view while members are still being initialised: the
// controls are null, and patterns_ and the timer controls, declared after engine_, do not exist
// yet. The engine's constructor must therefore not call back into the view. The callback sends the
// engine's exceptions to reportFailure.
TForm3::TForm3(InstrumentState& state, UartAccess& uart, SerialPort& port, QWidget* parent)
    : QDialog(parent),
      hgComm1(port),
      engine_(state, uart, port, *this, [](const std::exception& e) { reportFailure(e); }) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(tr("Режимы выходных линий"));
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close
    // button asked for remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(sansSerif(30));
    // The size follows the frames: the right one starts at 280 and is 153 wide, which gives 433.
    // Moving a frame means changing this too.
    setFixedSize(dp(433), dp(283));
    move(dp(190), dp(395));

    buildOutput1();
    buildOutputs23();
    buildTimers();
}

// The order must match both the Shape enumerators and kShapeButtons, because slot() is just the
// enumerator's value. That is why SpeedButton19 comes before SpeedButton6. The index is not
// checked.
SpeedButton* TForm3::Controls::shapeButton(Shape shape) const {
    const std::array<SpeedButton*, 7> buttons{SpeedButton1, SpeedButton3, SpeedButton4,
                                              SpeedButton5, SpeedButton7, SpeedButton19,
                                              SpeedButton6};
    return buttons[slot(shape)];
}

// Pickers count from 1, so picker 1 is Label2, the ten-thousands, and picker 5 is Label7, the
// units. Outside 1 to 5 at() throws std::out_of_range; 0 becomes a huge unsigned index and throws
// as well.
QLabel* TForm3::Controls::digitLabel(int picker) const {
    const std::array<QLabel*, 5> labels{Label2, Label3, Label4, Label6, Label7};
    return labels.at(static_cast<std::size_t>(picker - 1));
}

// Same numbering and range check as digitLabel(), so one picker number names a digit's label and
// its picker.
UpDown* TForm3::Controls::digitPicker(int picker) const {
    const std::array<UpDown*, 5> pickers{UpDown1, UpDown2, UpDown3, UpDown4, UpDown5};
    return pickers.at(static_cast<std::size_t>(picker - 1));
}

// This and the accessors below treat any value other than Output2 as output 3.
SpeedButton* TForm3::Controls::lowButton(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? SpeedButton13 : SpeedButton14;
}

SpeedButton* TForm3::Controls::highButton(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? SpeedButton11 : SpeedButton12;
}

SpeedButton* TForm3::Controls::squareWaveButton(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? SpeedButton15 : SpeedButton16;
}

SpeedButton* TForm3::Controls::freeButton(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? SpeedButton17 : SpeedButton18;
}

QLabel* TForm3::Controls::toggleIntervalLabel(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? Label18 : Label21;
}

TcsHiResTimer* TForm3::Controls::toggleTimer(HandshakeOutput output) const {
    return output == HandshakeOutput::Output2 ? csHiResTimer2 : csHiResTimer3;
}

TForm3::~TForm3() {
    // The ticks reach into the engine and the controls: stop the timers first.
    for (TcsHiResTimer** timer :
         {&controls_.csHiResTimer1, &controls_.csHiResTimer2, &controls_.csHiResTimer3}) {
        // Deleting a child also takes it off the window's child list, so QObject's destructor will
        // not delete it again.
        delete *timer;
        *timer = nullptr;
    }
}

// The order of the steps matters: the font fitting needs the placed captions and the divisor
// frame, and the burst fields take their buddies from captions already built. At the end each
// lowered frame goes beneath all its siblings, so Bevel2, lowered last, ends up at the very back
// and Bevel1 stays above Bevel6, which encloses it.
void TForm3::buildOutput1() {
    buildFrames(this, {
                          {&controls_.Bevel2, kOutput1Frame, 0, 4, 273, 277},
                          {&controls_.Bevel6, kDivisorFrame, 4, 60, 265, 109},
                          {&controls_.Bevel1, kDigitsFrame, 16, 84, 241, 33},
                          {&controls_.Bevel3, kBurstFrame, 132, 176, 137, 101},
                      });
    // The frequency and period show the design texts until the first shape or digit click
    // recomputes them.
    buildCaptions(this, {
                            {&controls_.Label20, kOutput1Caption, QT_TR_NOOP("ВЫХОД 1"), 20, 8,
                             arial(true), kAqua, nullptr},
                            {&controls_.Label10, kDivisorCaption, QT_TR_NOOP(" Делитель"), 8, 60,
                             arial(true), QColor(0, 0, 0), nullptr},
                            {&controls_.Label1, kFrequencyCaption, QT_TR_NOOP("Частота "), 16, 124,
                             arial(true), QColor(), nullptr},
                            {&controls_.Label8, kPeriodCaption, QT_TR_NOOP("Период "), 144, 124,
                             arial(true), QColor(), nullptr},
                            {&controls_.Label5, kFrequencyLabel, QT_TR_NOOP("57,600 Гц"), 16, 144,
                             sansSerif(23), QColor(), QT_TR_NOOP("Частота")},
                            {&controls_.Label9, kPeriodLabel, QT_TR_NOOP("17,361 мс"), 144, 144,
                             sansSerif(23), QColor(), QT_TR_NOOP("Период")},
                            {&controls_.Label13, kBurstCaption, QT_TR_NOOP("Пачка:"), 168, 184,
                             sansSerif(17), QColor(), nullptr},
                            {&controls_.Label11, kBurstSizeCaption, QT_TR_NOOP("Размер"), 136, 212,
                             arial(false), QColor(), nullptr},
                            {&controls_.Label12, kBurstPeriodCaption, QT_TR_NOOP("Период"), 136,
                             246, arial(false), QColor(), nullptr},
                            {&controls_.Label14, kBurstPeriodUnit, QT_TR_NOOP("мс"), 248, 244,
                             arial(false), QColor(), nullptr},
                        });
    // The substitute face is wider than the design's.
    fitValueLabels(controls_.Label5, controls_.Label9, controls_.Bevel6, decimalSeparator());

    controls_.ShapeGroup = new SpeedButtonGroup(this);
    controls_.ShapeGroup->setObjectName(QStringLiteral("ShapeGroup"));
    const struct {
        SpeedButton** member;
        const char* name;
        Shape shape;
        int left;
        // Member function pointer, which lets a single loop connect buttons that have different
        // handlers.
        void (TForm3::*click)();
    } shapes[] = {
        {&controls_.SpeedButton1, kShapeButtons[0], Shape::Meander, 4, &TForm3::SpeedButton1Click},
        {&controls_.SpeedButton3, kShapeButtons[1], Shape::Q3, 42, &TForm3::SpeedButton3Click},
        {&controls_.SpeedButton4, kShapeButtons[2], Shape::Q4, 80, &TForm3::SpeedButton4Click},
        {&controls_.SpeedButton5, kShapeButtons[3], Shape::Q5, 118, &TForm3::SpeedButton5Click},
        {&controls_.SpeedButton7, kShapeButtons[4], Shape::Q6, 156, &TForm3::SpeedButton7Click},
        {&controls_.SpeedButton19, kShapeButtons[5], Shape::Q3of4, 194,
         &TForm3::SpeedButton19Click},
        {&controls_.SpeedButton6, kShapeButtons[6], Shape::Q4of5, 232, &TForm3::SpeedButton6Click},
    };
    for (const auto& s : shapes) {
        SpeedButton* b = button(this, s.name, QString(), s.left, 28, 37, 25, 13);
        b->setPictures(waveformPictures(shapePolyline(s.shape)));
        const QString hint = QString::fromStdString(shapeHint(s.shape));
        setHint(b, hint, hint);
        // The square wave starts down. Only the button state is set here; the engine is not told.
        controls_.ShapeGroup->add(b, s.shape == Shape::Meander);
        // The handler pointer is copied into the lambda because s refers to a local table that is
        // gone once this method returns. Capturing s by reference would dangle at the first click.
        connectGuarded(b, &SpeedButton::clicked, this,
                       [this, click = s.click] { (this->*click)(); });
        *s.member = b;
    }

    // The divisor's five digits, ten-thousands to units: a digit label and its picker each.
    const struct {
        QLabel** digit;
        const char* digitName;
        UpDown** picker;
        const char* pickerName;
        const char* place;
    } places[] = {
        {&controls_.Label2, kDigitLabels[0], &controls_.UpDown1, kDigitPickers[0],
         QT_TR_NOOP("десятки тысяч")},
        {&controls_.Label3, kDigitLabels[1], &controls_.UpDown2, kDigitPickers[1],
         QT_TR_NOOP("тысячи")},
        {&controls_.Label4, kDigitLabels[2], &controls_.UpDown3, kDigitPickers[2],
         QT_TR_NOOP("сотни")},
        {&controls_.Label6, kDigitLabels[3], &controls_.UpDown4, kDigitPickers[3],
         QT_TR_NOOP("десятки")},
        {&controls_.Label7, kDigitLabels[4], &controls_.UpDown5, kDigitPickers[4],
         QT_TR_NOOP("единицы")},
    };
    // Index i is picker i + 1 in the view's numbering. Each digit takes 48 design units: for i = 2
    // the label starts at 24 + 96 = 120 and its picker at 44 + 96 = 140.
    for (int i = 0; i < 5; ++i) {
        const auto& p = places[i];
        QLabel* digit = new QLabel(QString::number(kStartDigits[i]), this);
        digit->setObjectName(QLatin1String(p.digitName));
        placeAt(digit, 24 + 48 * i, 84, 17, 36);
        const QString place = tr("Делитель: %1").arg(tr(p.place));
        // The label and its picker share this text, as neither shows by itself which decimal place
        // it stands for.
        digit->setAccessibleDescription(place);
        *p.digit = digit;

        UpDown* picker = new UpDown(this);
        picker->setObjectName(QLatin1String(p.pickerName));
        // The range limits one digit by itself; the five digits are not checked together here.
        picker->setRange(0, kDigitMaximum[i]);
        picker->setPosition(kStartDigits[i]);
        placeAt(picker, 44 + 48 * i, 84, 22, 33);
        picker->setAccessibleName(place);
        // All five pickers share one handler that is not told which of them moved, so the
        // positions have to be read back through digitPosition().
        connectGuarded(picker, &UpDown::Click, this, [this] { UpDown1Click(); });
        *p.picker = picker;
    }

    controls_.ModeGroup = new SpeedButtonGroup(this);
    controls_.ModeGroup->setObjectName(QStringLiteral("ModeGroup"));
    // Output 1's modes, top to bottom; "Стоп" is down at the start.
    const struct {
        SpeedButton** member;
        const char* name;
        const char* caption;
        int top;
        void (TForm3::*click)();
    } modes[] = {
        {&controls_.SpeedButton8, kContinuousButton, QT_TR_NOOP("Непрерывно"), 174,
         &TForm3::SpeedButton8Click},
        {&controls_.SpeedButton10, kBurstsButton, QT_TR_NOOP("Пачками"), 200,
         &TForm3::SpeedButton10Click},
        {&controls_.SpeedButton9, kSingleTrainButton, QT_TR_NOOP("Однократно"), 226,
         &TForm3::SpeedButton9Click},
        {&controls_.SpeedButton2, kStopButton, QT_TR_NOOP("Стоп"), 252, &TForm3::SpeedButton2Click},
    };
    for (const auto& m : modes) {
        SpeedButton* b = button(this, m.name, tr(m.caption), 4, m.top, 121, 25, 17);
        // Compares addresses of Controls fields, not buttons, so it picks out "Стоп" even though
        // that field is still null at this point.
        controls_.ModeGroup->add(b, m.member == &controls_.SpeedButton2);
        connectGuarded(b, &SpeedButton::clicked, this,
                       [this, click = m.click] { (this->*click)(); });
        *m.member = b;
    }
    // The other mode buttons have no tooltip; their captions speak for themselves.
    setHint(controls_.SpeedButton2, tr("Стоп"), tr("Стоп"));

    // The burst's size and period, each by its caption.
    const struct {
        QLineEdit** member;
        const char* name;
        const char* text;
        int top;
        const char* accessibleName;
        // Copied when the table is initialised, so buildCaptions() must have filled Label11 and
        // Label12 by then.
        QLabel* caption;
    } fields[] = {
        {&controls_.MaskEdit1, kBurstSizeField, kStartBurstSize, 208, QT_TR_NOOP("Размер пачки"),
         controls_.Label11},
        {&controls_.MaskEdit2, kBurstPeriodField, kStartBurstPeriod, 240,
         QT_TR_NOOP("Период пачки, мс"), controls_.Label12},
    };
    for (const auto& f : fields) {
        *f.member =
            field(this, f.name, QString::fromUtf8(f.text), 192, f.top, tr(f.accessibleName));
        // Ties the caption to its field, so that a mnemonic in the caption's text would move the
        // focus there.
        f.caption->setBuddy(*f.member);
    }

    // The frames lie behind what they enclose.
    for (QFrame* frame : {controls_.Bevel1, controls_.Bevel6, controls_.Bevel3, controls_.Bevel2})
        frame->lower();
}

// Builds two columns with the same layout, one per output. The buttons are created first and
// connected in a second pass, because some handlers serve two buttons.
void TForm3::buildOutputs23() {
    buildFrames(this, {
                          {&controls_.Bevel5, kOutputs23Frame, 280, 4, 153, 277},
                          {&controls_.Bevel4, kToggleFrames[0], 288, 164, 65, 33},
                          {&controls_.Bevel7, kToggleFrames[1], 360, 164, 65, 33},
                      });
    // The two interval labels are more than decoration: toggleIntervalText() reads their text back
    // as the engine's source for the toggle interval.
    buildCaptions(
        this, {
                  {&controls_.Label16, kOutputCaptions[0], QT_TR_NOOP("ВЫХ. 2"), 288, 8,
                   arial(true), kAqua, nullptr},
                  {&controls_.Label15, kOutputCaptions[1], QT_TR_NOOP("ВЫХ. 3"), 364, 8,
                   arial(true), kAqua, nullptr},
                  {&controls_.Label17, kToggleCaption, QT_TR_NOOP("Такт изменения"), 292, 140,
                   arial(true), QColor(), nullptr},
                  {&controls_.Label18, kToggleIntervalLabels[0], kStartToggleIntervals[0], 296, 168,
                   sansSerif(23), QColor(), QT_TR_NOOP("ВЫХ. 2: такт изменения, мс")},
                  {&controls_.Label21, kToggleIntervalLabels[1], kStartToggleIntervals[1], 364, 168,
                   sansSerif(23), QColor(), QT_TR_NOOP("ВЫХ. 3: такт изменения, мс")},
              });

    const ButtonPictures squareWave = waveformPictures(shapePolyline(Shape::Meander));
    const struct {
        int left;
        const char* output;
        SpeedButtonGroup** group;
        const char* groupName;
        // Names and members run in the same order: low, high, square wave, free. The loop pairs
        // them by index, so a swap in one list alone would put a button's pointer in the wrong
        // field.
        const char* names[4];
        SpeedButton** members[4];
    } columns[] = {
        {288,
         QT_TR_NOOP("ВЫХ. 2"),
         &controls_.Output2Group,
         "Output2Group",
         {kLowButtons[0], kHighButtons[0], kSquareWaveButtons[0], kFreeButtons[0]},
         {&controls_.SpeedButton13, &controls_.SpeedButton11, &controls_.SpeedButton15,
          &controls_.SpeedButton17}},
        {360,
         QT_TR_NOOP("ВЫХ. 3"),
         &controls_.Output3Group,
         "Output3Group",
         {kLowButtons[1], kHighButtons[1], kSquareWaveButtons[1], kFreeButtons[1]},
         {&controls_.SpeedButton14, &controls_.SpeedButton12, &controls_.SpeedButton16,
          &controls_.SpeedButton18}},
    };
    for (const auto& c : columns) {
        // Prefix that makes the accessible names distinct, for example "ВЫХ. 2: Низкий уровень"
        // against "ВЫХ. 3: Низкий уровень".
        const QString output = tr(c.output) + QStringLiteral(": ");
        // Each output has a group of its own, so pressing a button for one output leaves the
        // other's choice alone.
        auto* group = new SpeedButtonGroup(this);
        group->setObjectName(QLatin1String(c.groupName));
        SpeedButton* low = button(this, c.names[0], QStringLiteral("0"), c.left, 26, 65, 25, 13);
        SpeedButton* high = button(this, c.names[1], QStringLiteral("1"), c.left, 52, 65, 25, 13);
        SpeedButton* wave = button(this, c.names[2], QString(), c.left, 78, 65, 25, 13);
        SpeedButton* free = button(this, c.names[3], tr("Произв."), c.left, 104, 65, 27, 13);
        wave->setPictures(squareWave);
        setHint(low, tr("Низкий уровень"), output + tr("Низкий уровень"));
        setHint(high, tr("Высокий уровень"), output + tr("Высокий уровень"));
        setHint(wave, tr("Меандр"), output + tr("Меандр"));
        free->setAccessibleName(output + tr("Произв."));
        // "0" starts down, so levelHighDown() answers false for both outputs until a "1" is
        // pressed or a pattern holds the lines.
        group->add(low, true);
        group->add(high);
        group->add(wave);
        group->add(free);
        *c.group = group;
        *c.members[0] = low;
        *c.members[1] = high;
        *c.members[2] = wave;
        *c.members[3] = free;
    }
    // Reads the button pointers by value, so it has to follow the loop that fills them. "0" and
    // "1" of an output share a handler that passes on only the output; which of the two is down is
    // available from levelHighDown().
    const struct {
        SpeedButton* button;
        void (TForm3::*click)();
    } clicks[] = {
        {controls_.SpeedButton13, &TForm3::SpeedButton13Click},
        {controls_.SpeedButton11, &TForm3::SpeedButton13Click},
        {controls_.SpeedButton14, &TForm3::SpeedButton14Click},
        {controls_.SpeedButton12, &TForm3::SpeedButton14Click},
        {controls_.SpeedButton15, &TForm3::SpeedButton15Click},
        {controls_.SpeedButton16, &TForm3::SpeedButton16Click},
        {controls_.SpeedButton17, &TForm3::SpeedButton17Click},
        {controls_.SpeedButton18, &TForm3::SpeedButton17Click},
    };
    for (const auto& c : clicks)
        connectGuarded(c.button, &SpeedButton::clicked, this,
                       [this, click = c.click] { (this->*click)(); });

    // Bevel5 is lowered last and so lies behind the two small frames it encloses.
    for (QFrame* frame : {controls_.Bevel4, controls_.Bevel7, controls_.Bevel5}) frame->lower();
}

// Creates the three timers and puts each behind the HiResTimerControl that the engine gets from
// burstTimer() or toggleTimer(). Until this has run those controls have no timer from this window.
void TForm3::buildTimers() {
    const struct {
        TcsHiResTimer** member;
        HiResTimerControl* control;
        const char* name;
        int interval;
        void (TForm3::*tick)();
    } timers[] = {
        {&controls_.csHiResTimer1, &burstTimer_, kBurstTimer, 100, &TForm3::csHiResTimer1Timer},
        {&controls_.csHiResTimer2, &toggleTimer2_, kToggleTimers[0], 1000,
         &TForm3::csHiResTimer2Timer},
        {&controls_.csHiResTimer3, &toggleTimer3_, kToggleTimers[1], 500,
         &TForm3::csHiResTimer3Timer},
    };
    for (const auto& t : timers) {
        auto* timer = new TcsHiResTimer(this);
        timer->setObjectName(QLatin1String(t.name));
        // Timers start switched off; a tick must not reach the engine before a mode or square wave
        // has been started.
        timer->setEnabled(false);
        timer->setInterval(t.interval);
        timer->setResolution(t.interval);
        // The timer runs its tick handler inside the failure boundary.
        timer->setOnTimer([this, tick = t.tick] { (this->*tick)(); });
        *t.member = timer;
        // The control only borrows the timer. The window owns it and deletes it in the destructor.
        t.control->timer = timer;
    }
}

// Kept out of the constructor because the engine may use the view here, which needs every control
// and timer in place.
void TForm3::FormCreate() {
    engine_.onWindowCreated();
}

// Runs each time the window becomes active, not just the first time, so what it triggers has to
// bear repetition.
void TForm3::FormActivate() {
    engine_.onWindowActivated();
}

// Each shape handler names its shape outright, while the button's picture and hint come from the
// table in buildOutput1(). The two must agree. The button numbers do not follow the shapes:
// SpeedButton7 selects Q6 and SpeedButton6 selects Q4of5.
void TForm3::SpeedButton1Click() {
    engine_.selectShape(Shape::Meander);
}
void TForm3::SpeedButton3Click() {
    engine_.selectShape(Shape::Q3);
}
void TForm3::SpeedButton4Click() {
    engine_.selectShape(Shape::Q4);
}
void TForm3::SpeedButton5Click() {
    engine_.selectShape(Shape::Q5);
}
void TForm3::SpeedButton7Click() {
    engine_.selectShape(Shape::Q6);
}
void TForm3::SpeedButton19Click() {
    engine_.selectShape(Shape::Q3of4);
}
void TForm3::SpeedButton6Click() {
    engine_.selectShape(Shape::Q4of5);
}
void TForm3::UpDown1Click() {
    engine_.onDivisorPicked();
}

void TForm3::SpeedButton8Click() {
    engine_.startContinuous();
}
void TForm3::SpeedButton9Click() {
    engine_.startSingleTrain();
}
void TForm3::SpeedButton10Click() {
    engine_.startBursts();
}
void TForm3::SpeedButton2Click() {
    engine_.stopOutput1();
}
void TForm3::csHiResTimer1Timer() {
    engine_.onBurstTick();
}

// A level or square-wave button takes the lines back from a playing pattern first.
void TForm3::SpeedButton13Click() {
    // Must come before setLevel(): while a pattern holds the lines, levelHighDown() answers from
    // the pattern's step and not from the button just pressed.
    releasePatternLines();
    engine_.setLevel(HandshakeOutput::Output2);
}
void TForm3::SpeedButton14Click() {
    releasePatternLines();
    engine_.setLevel(HandshakeOutput::Output3);
}
void TForm3::SpeedButton15Click() {
    // The release covers both outputs, since a pattern drives DTR and RTS together. Starting a
    // square wave on output 2 therefore ends the pattern on output 3 too.
    releasePatternLines();
    engine_.startSquareWave(HandshakeOutput::Output2);
}
void TForm3::SpeedButton16Click() {
    releasePatternLines();
    engine_.startSquareWave(HandshakeOutput::Output3);
}
// "Произв." of either output opens the pattern editor.
void TForm3::SpeedButton17Click() {
    // The pointer is null until an editor registers through setPatternLines(); before that the
    // click opens nothing.
    if (patterns_) patterns_->openEditor();
}
void TForm3::csHiResTimer2Timer() {
    engine_.onSquareWaveTick(HandshakeOutput::Output2);
}
void TForm3::csHiResTimer3Timer() {
    engine_.onSquareWaveTick(HandshakeOutput::Output3);
}

// The handler runs inside guarded() so that an exception does not escape into Qt's event dispatch.
// The event then goes on to QDialog in every case, as the dialog still needs its own activation
// handling.
bool TForm3::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) guarded([this] { FormActivate(); });
    return QDialog::event(e);
}

// Stop is the fallback, so it is also the answer if no mode button is down.
ModeButton TForm3::modeButtonDown() const {
    if (controls_.SpeedButton8->isChecked()) return ModeButton::Continuous;
    if (controls_.SpeedButton10->isChecked()) return ModeButton::Bursts;
    if (controls_.SpeedButton9->isChecked()) return ModeButton::Single;
    return ModeButton::Stop;
}

// Moves the down state only. No click action runs, so the engine can call this without re-entering
// stopOutput1().
void TForm3::pressStop() {
    controls_.ModeGroup->setDownButton(controls_.SpeedButton2);
}

// Returns the text exactly as typed, possibly empty or not a number; the caller has to parse and
// check it.
std::string TForm3::sizeText() const {
    return controls_.MaskEdit1->text().toStdString();
}

std::string TForm3::burstPeriodText() const {
    return controls_.MaskEdit2->text().toStdString();
}

// Replaces what the user typed, which lets the engine show the value it settled on.
void TForm3::setBurstPeriodText(const std::string& text) {
    controls_.MaskEdit2->setText(QString::fromStdString(text));
}

// Pickers count from 1 as in Controls::digitPicker(), and at() throws for a number outside 1 to 5.
int TForm3::digitPosition(int picker) const {
    return pickers().at(picker - 1)->position();
}

// Moves the picker only. The digit beside it is a separate label, so a caller that changes one has
// to set the other with setDigitLabel().
void TForm3::setDigitPosition(int picker, int position) {
    pickers().at(picker - 1)->setPosition(position);
}

void TForm3::setDigitLabel(int picker, const std::string& text) {
    digitLabels().at(picker - 1)->setText(QString::fromStdString(text));
}

// The label does not grow with its text by itself, so without adjustSize() a longer value would be
// cut off. The font stays as fitValueLabels() chose it.
void TForm3::setFrequencyText(const std::string& text) {
    controls_.Label5->setText(QString::fromStdString(text));
    controls_.Label5->adjustSize();
}

void TForm3::setPeriodText(const std::string& text) {
    controls_.Label9->setText(QString::fromStdString(text));
    controls_.Label9->adjustSize();
}

// The separator used to fit the value labels comes from here too, so the measured texts match
// those shown later.
char TForm3::decimalSeparator() const {
    return localeDecimalSeparator();
}

// A held step wins over the buttons. With dtr true and rts false it gives true for output 2 and
// false for output 3, whichever buttons are down. Without one, false means only that "1" is not
// down: "0", the square wave or "Произв." may be.
bool TForm3::levelHighDown(HandshakeOutput output) const {
    // While a pattern holds the lines no "1" button is down ("Произв." is): output 1's start
    // re-asserts the lines as the pattern set them.
    if (const std::optional<PatternStep> held = patterns_ ? patterns_->heldStep() : std::nullopt)
        return output == HandshakeOutput::Output2 ? held->dtr : held->rts;
    return (output == HandshakeOutput::Output2 ? controls_.SpeedButton11 : controls_.SpeedButton12)
        ->isChecked();
}

// Both groups change together because a pattern drives both lines; the engine and the editor are
// not called.
void TForm3::showPatternDown() {
    controls_.Output2Group->setDownButton(controls_.SpeedButton17);
    controls_.Output3Group->setDownButton(controls_.SpeedButton18);
}

// Does nothing while no editor is registered, so the level and square-wave handlers can call it
// unconditionally.
void TForm3::releasePatternLines() {
    if (patterns_) patterns_->releaseLines();
}

// Gives the label's text unparsed; turning it into an interval is the caller's work.
std::string TForm3::toggleIntervalText(HandshakeOutput output) const {
    return (output == HandshakeOutput::Output2 ? controls_.Label18 : controls_.Label21)
        ->text()
        .toStdString();
}

// Returns the engine's control object, unlike Controls::toggleTimer(), which returns the
// underlying timer. The reference is to a member and stays valid as long as the window lives.
GeneratorTimer& TForm3::toggleTimer(HandshakeOutput output) {
    return outputIndex(output) == 0 ? static_cast<GeneratorTimer&>(toggleTimer2_) : toggleTimer3_;
}

}  // namespace kv
