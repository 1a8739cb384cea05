#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kv {

// "Справка": the keys of every window of the program, one window at a time: the list of windows
// on the left, the chosen window's keys in a table beside it. It works from the keyboard alone
// (the arrows choose a window, Tab goes on to its keys), and Escape closes it.
class HelpWindow : public QDialog {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // F1 in `window` shows the help on it (the main window's menu item has the key there).
    void addHelpKey(QWidget* window);
    // Chooses the section of a window (by its objectName), or what every window does when the
    // help does not know it; the help itself keeps what it shows.
    void showFor(const QWidget* window);
    // The window whose keys are shown, by its row in the list.
    void showSection(int row);
    int section() const;

    struct Controls {
        QListWidget* SectionList = nullptr;
        QLabel* SectionTitle = nullptr;
        QTableWidget* KeyTable = nullptr;
        QPushButton* CloseButton = nullptr;
    };
    const Controls& controls() const { return controls_; }

  private:
    Controls controls_;
};

}  // namespace kv
