/*
 * Shows the keys of one window at a time, taken from windowKeys(). The section list is filled in
 * the order of that table, so a row number is an index into both. The list's current row is the
 * only record of what is shown: a user's choice, showSection() and showFor() all end in it, and
 * its change signal fills the title and the key table. The constructor therefore has to create
 * those controls and connect the signal before it chooses the first row.
 */
#include "analyzer/ui/help_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analyzer/ui/window_keys.h"

namespace kv {

namespace {

// kColumns stands last and so counts the columns; a new column goes before it.
enum Column { kKeys, kMeaning, kColumns };

// Makes a read-only cell: the flags leave out ItemIsEditable. Both cells of a row get the same
// spoken text, so a screen reader gives the keys and their meaning whichever one is current. The
// table owns the item once setItem() has taken it.
QTableWidgetItem* cell(const QString& text, const QString& spoken) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(Qt::AccessibleTextRole, spoken);
    return item;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Справка"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAccessibleName(tr("Справка: клавиши окон"));

    controls_.SectionList = new QListWidget(this);
    controls_.SectionList->setObjectName(QStringLiteral("SectionList"));
    controls_.SectionList->setAccessibleName(tr("Окна"));
    for (const WindowKeys& w : windowKeys()) controls_.SectionList->addItem(tr(w.title));
    // The width is measured from the titles, so the items have to be in the list by now.
    controls_.SectionList->setMaximumWidth(controls_.SectionList->sizeHintForColumn(0) + 24);

    controls_.SectionTitle = new QLabel(this);
    controls_.SectionTitle->setObjectName(QStringLiteral("SectionTitle"));
    controls_.SectionTitle->setTextFormat(Qt::PlainText);
    QFont heading = controls_.SectionTitle->font();
    heading.setBold(true);
    controls_.SectionTitle->setFont(heading);

    controls_.KeyTable = new QTableWidget(0, kColumns, this);
    controls_.KeyTable->setObjectName(QStringLiteral("KeyTable"));
    controls_.KeyTable->setHorizontalHeaderLabels({tr("Клавиши"), tr("Действие")});
    controls_.KeyTable->verticalHeader()->hide();
    // A long meaning wraps, and its row grows as the column narrows.
    controls_.KeyTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    controls_.KeyTable->horizontalHeader()->setSectionResizeMode(kKeys,
                                                                 QHeaderView::ResizeToContents);
    controls_.KeyTable->horizontalHeader()->setStretchLastSection(true);
    controls_.KeyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    controls_.KeyTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    controls_.KeyTable->setSelectionMode(QAbstractItemView::SingleSelection);
    controls_.KeyTable->setWordWrap(true);
    // Tab leaves the table: the arrows move inside it.
    controls_.KeyTable->setTabKeyNavigation(false);

    controls_.CloseButton = new QPushButton(tr("Закрыть"), this);
    controls_.CloseButton->setObjectName(QStringLiteral("CloseButton"));
    controls_.CloseButton->setAccessibleName(tr("Закрыть справку"));
    // Push buttons in a dialog are auto-default; left so, Enter pressed in the list or the table
    // could close the help.
    controls_.CloseButton->setAutoDefault(false);
    connect(controls_.CloseButton, &QPushButton::clicked, this, &QDialog::close);

    auto* keys = new QVBoxLayout;
    keys->addWidget(controls_.SectionTitle);
    keys->addWidget(controls_.KeyTable, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(controls_.SectionList);
    body->addLayout(keys, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(controls_.CloseButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    setTabOrder(controls_.SectionList, controls_.KeyTable);
    setTabOrder(controls_.KeyTable, controls_.CloseButton);

    connect(controls_.SectionList, &QListWidget::currentRowChanged, this,
            [this](int row) { showSection(row); });
    // The current row goes from -1 to 0, and the signal connected above fills the table for the
    // first time. Before the connect, this call would leave it empty.
    controls_.SectionList->setCurrentRow(0);
    resize(780, 440);
}

void HelpWindow::showSection(int row) {
    const auto& windows = windowKeys();
    // The list reports -1 when it has no current row, so that value is ignored along with rows
    // past the end.
    if (row < 0 || row >= static_cast<int>(windows.size())) return;
    // Keeps list and table in step with a single fill. With row 0 current, showSection(2) only
    // moves the list to 2; the signal calls showSection(2) again, the rows now match, and that
    // inner call fills the table while the outer one returns.
    if (controls_.SectionList->currentRow() != row) {
        controls_.SectionList->setCurrentRow(row);  // comes back here
        return;
    }
    const WindowKeys& w = windows[static_cast<std::size_t>(row)];
    const QString title = tr(w.title);
    controls_.SectionTitle->setText(title);
    controls_.KeyTable->setAccessibleName(tr("Клавиши: %1").arg(title));
    // Shrinking deletes the surplus rows with their items: going from 9 uses to 4 drops rows 4 to
    // 8. For the rows that stay, setItem() deletes the cell it replaces.
    controls_.KeyTable->setRowCount(static_cast<int>(w.uses.size()));
    for (int i = 0; i < static_cast<int>(w.uses.size()); ++i) {
        const KeyUse& use = w.uses[static_cast<std::size_t>(i)];
        const QString keysShown = keysText(use.keys);
        const QString meaning = tr(use.meaning);
        const QString spoken = keysShown + QStringLiteral(": ") + meaning;
        controls_.KeyTable->setItem(i, kKeys, cell(keysShown, spoken));
        controls_.KeyTable->setItem(i, kMeaning, cell(meaning, spoken));
    }
    // Each section starts at its first row, wherever the previous one was left.
    controls_.KeyTable->setCurrentCell(0, kKeys);
}

int HelpWindow::section() const {
    return controls_.SectionList->currentRow();
}

void HelpWindow::addHelpKey(QWidget* window) {
    // The shortcut is a child of the window, so it goes away with it and the captured pointer is
    // not used afterwards. By default it acts only while that window is the active one.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("HelpKey"));
    connect(key, &QShortcut::activated, this, [this, window] {
        // The section is chosen before the window appears, so it does not open on the previous
        // one.
        showFor(window);
        show();
        raise();
        activateWindow();
    });
}

void HelpWindow::showFor(const QWidget* window) {
    if (window == this) return;
    const QString name = window != nullptr ? window->objectName() : QString();
    const auto& windows = windowKeys();
    // Row 0 is the fallback for a null window, one without an objectName and a name not in the
    // table. The loop has no break: if two entries had the same name, the later would win.
    int row = 0;
    for (int i = 0; i < static_cast<int>(windows.size()); ++i)
        if (!name.isEmpty() && name == QLatin1String(windows[static_cast<std::size_t>(i)].window))
            row = i;
    showSection(row);
}

}  // namespace kv
