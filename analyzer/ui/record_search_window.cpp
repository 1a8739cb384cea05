#include "analyzer/ui/record_search_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "analyzer/engine/record/sweep_text.h"
#include "analyzer/engine/record/time_text.h"
#include "analyzer/ui/record_lanes.h"
#include "core/failure.h"
#include "core/line_events.h"
#include "core/qt/connect_guarded.h"

namespace kv {

namespace {

enum Kind { kShorter, kLonger, kPattern };

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

RecordSearchWindow::RecordSearchWindow(RecordLanes& lanes, QWidget* parent)
    : QDialog(parent), lanes_(lanes) {
    setObjectName(QStringLiteral("RecordSearchWindow"));
    setWindowTitle(tr("Поиск в записи"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    layout->addLayout(form);
    auto label = [&](const QString& caption, int row, int column) {
        auto* l = new QLabel(caption, this);
        form->addWidget(l, row, column);
        return l;
    };
    auto combo = [&](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };

    controls_.KindBox =
        combo("KindBox", {tr("Импульс короче"), tr("Импульс длиннее"), tr("Уровни входов")});
    label(tr("Искать:"), 0, 0)->setBuddy(controls_.KindBox);
    form->addWidget(controls_.KindBox, 0, 1, 1, 3);

    QStringList inputs;
    for (int i = 0; i < 4; ++i) inputs << text(inputName(i));
    controls_.InputBox = combo("InputBox", inputs);
    label(tr("Вход:"), 1, 0)->setBuddy(controls_.InputBox);
    form->addWidget(controls_.InputBox, 1, 1);
    controls_.LevelBox = combo("LevelBox", {tr("высокий"), tr("низкий"), tr("любой")});
    controls_.LevelBox->setCurrentIndex(2);
    label(tr("Уровень:"), 1, 2)->setBuddy(controls_.LevelBox);
    form->addWidget(controls_.LevelBox, 1, 3);
    controls_.WidthEdit = new QLineEdit(QStringLiteral("1"), this);
    controls_.WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    label(tr("Ширина, мс:"), 2, 0)->setBuddy(controls_.WidthEdit);
    form->addWidget(controls_.WidthEdit, 2, 1);

    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "PatternBox" + QByteArray::number(i + 1);
        QComboBox* box = combo(name.constData(), {tr("любой"), tr("высокий"), tr("низкий")});
        box->setAccessibleName(inputs[i]);
        controls_.PatternBoxes[static_cast<std::size_t>(i)] = box;
        label(inputs[i] + QLatin1Char(':'), 3 + i / 2, i % 2 * 2)->setBuddy(box);
        form->addWidget(box, 3 + i / 2, i % 2 * 2 + 1);
    }

    auto* findRow = new QHBoxLayout;
    layout->addLayout(findRow);
    controls_.FindButton = new QPushButton(tr("Найти"), this);
    controls_.FindButton->setObjectName(QStringLiteral("FindButton"));
    controls_.FindButton->setDefault(true);
    findRow->addWidget(controls_.FindButton);
    controls_.CountLabel = new QLabel(this);
    controls_.CountLabel->setObjectName(QStringLiteral("CountLabel"));
    findRow->addWidget(controls_.CountLabel, 1);

    controls_.HitList = new QTreeWidget(this);
    controls_.HitList->setObjectName(QStringLiteral("HitList"));
    controls_.HitList->setRootIsDecorated(false);
    controls_.HitList->setHeaderLabels({tr("Начало"), tr("Длительность"), tr("Уровень")});
    controls_.HitList->setAccessibleName(tr("Найденное"));
    layout->addWidget(controls_.HitList, 1);

    auto* jumps = new QHBoxLayout;
    layout->addLayout(jumps);
    auto jump = [&](const char* name, const QString& caption, const QString& accessible) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessible);
        b->setAutoDefault(false);
        jumps->addWidget(b);
        return b;
    };
    controls_.PreviousGlitchButton =
        jump("PreviousGlitchButton", tr("◀ Сбой"), tr("К предыдущему сбою"));
    controls_.NextGlitchButton = jump("NextGlitchButton", tr("Сбой ▶"), tr("К следующему сбою"));
    controls_.PreviousEdgeButton =
        jump("PreviousEdgeButton", tr("◀ Фронт"), tr("К предыдущему фронту входа"));
    controls_.NextEdgeButton =
        jump("NextEdgeButton", tr("Фронт ▶"), tr("К следующему фронту входа"));

    connectGuarded(controls_.KindBox, &QComboBox::currentIndexChanged, this,
                   [this](int) { kindChanged(); });
    connectGuarded(controls_.FindButton, &QPushButton::clicked, this, [this] { find(); });
    connectGuarded(controls_.HitList, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                       if (item) showHit(controls_.HitList->indexOfTopLevelItem(item));
                   });
    connectGuarded(controls_.PreviousGlitchButton, &QPushButton::clicked, this,
                   [this] { jumpToGlitch(false); });
    connectGuarded(controls_.NextGlitchButton, &QPushButton::clicked, this,
                   [this] { jumpToGlitch(true); });
    connectGuarded(controls_.PreviousEdgeButton, &QPushButton::clicked, this,
                   [this] { jumpToEdge(false); });
    connectGuarded(controls_.NextEdgeButton, &QPushButton::clicked, this,
                   [this] { jumpToEdge(true); });
    kindChanged();
}

void RecordSearchWindow::kindChanged() {
    const bool pattern = controls_.KindBox->currentIndex() == kPattern;
    controls_.LevelBox->setEnabled(!pattern);
    controls_.WidthEdit->setEnabled(!pattern);
    for (QComboBox* box : controls_.PatternBoxes) box->setEnabled(pattern);
}

std::int64_t RecordSearchWindow::widthNs() const {
    QString s = controls_.WidthEdit->text().trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double ms = s.toDouble(&ok);
    if (!ok || !(ms > 0) || ms > 1e12)
        throw Failure(tr("Ширина импульса: введите число миллисекунд больше нуля, например 2,5")
                          .toStdString());
    return std::llround(ms * 1e6);
}

void RecordSearchWindow::find() {
    const int kind = controls_.KindBox->currentIndex();
    const std::int64_t width = kind == kPattern ? 0 : widthNs();
    hits_.clear();
    controls_.HitList->clear();
    const ViewSource* source = lanes_.samples();
    SearchResult result;
    if (source != nullptr) {
        constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
        if (kind == kPattern) {
            PatternQuery q;
            for (std::size_t i = 0; i < 4; ++i) {
                const int wanted = controls_.PatternBoxes[i]->currentIndex();
                if (wanted == 0) continue;
                q.care |= kLineInputBits[i];
                if (wanted == 1) q.levels |= kLineInputBits[i];
            }
            result = findPattern(*source, q, -kAll, kAll, kMaxHits);
        } else {
            PulseQuery q;
            q.input = static_cast<std::size_t>(controls_.InputBox->currentIndex());
            q.level = static_cast<PulseLevel>(controls_.LevelBox->currentIndex());
            q.bound = kind == kShorter ? WidthBound::ShorterThan : WidthBound::LongerThan;
            q.widthNs = width;
            result = findPulses(*source, q, -kAll, kAll, kMaxHits);
        }
    }
    hits_ = std::move(result.hits);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(hits_.size()));
    const double origin = static_cast<double>(lanes_.originNs());
    for (const SearchHit& h : hits_) {
        QStringList cells{text(durationText(static_cast<double>(h.startNs) - origin)),
                          text(durationText(static_cast<double>(h.widthNs())))};
        if (kind != kPattern) cells << (h.high ? tr("высокий") : tr("низкий"));
        items << new QTreeWidgetItem(cells);
    }
    controls_.HitList->addTopLevelItems(items);
    controls_.CountLabel->setText(result.more
                                      ? tr("Найдено больше %1; показаны первые").arg(hits_.size())
                                      : tr("Найдено: %1").arg(hits_.size()));
}

void RecordSearchWindow::showHit(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= hits_.size()) return;
    const SearchHit& h = hits_[static_cast<std::size_t>(row)];
    lanes_.setCursor(0, h.startNs);
    lanes_.setCursor(1, h.endNs);
    lanes_.keepInView(h.startNs, h.endNs);
}

void RecordSearchWindow::jumpToGlitch(bool forward) {
    const ViewSource* source = lanes_.samples();
    if (source == nullptr) return;
    if (const auto t = source->nearestGlitchNs(lanes_.activeCursorOrMiddle(), forward, 0x0F))
        lanes_.moveActiveCursor(*t);
}

void RecordSearchWindow::jumpToEdge(bool forward) {
    const ViewSource* source = lanes_.samples();
    if (source == nullptr) return;
    const std::uint8_t input =
        kLineInputBits[static_cast<std::size_t>(controls_.InputBox->currentIndex())];
    if (const auto t = source->nearestChangeNs(lanes_.activeCursorOrMiddle(), forward, input))
        lanes_.moveActiveCursor(*t);
}

}  // namespace kv
