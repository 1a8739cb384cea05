// The program on a desktop: Qt's own dialogs in the program's language whatever the locale, and
// the names and icon by which the desktop knows its windows.

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/desktop_identity.h"
#include "app/qt_translations.h"

namespace {

std::string cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().toStdString();
}

std::string labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    return label != nullptr ? label->text().toStdString() : std::string("(no ") + name + ")";
}

// The tests run in the C locale: the dialogs are Russian because the program is.
TEST(QtTranslations, QtsDialogsSpeakRussianWhileTheyAreInstalled) {
    ASSERT_EQ(cancelText(), "Cancel") << "Qt's own texts before";
    {
        const kv::QtTranslations translations(QLocale::Russian);
        ASSERT_TRUE(translations.missing().isEmpty())
            << translations.missingRemark().toStdString() << " (scripts/deps.sh installs it)";
        EXPECT_EQ(cancelText(), "Отмена");

        QMessageBox question;
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.button(QMessageBox::Yes)->text().toStdString(), "&Да");
        EXPECT_EQ(question.button(QMessageBox::No)->text().toStdString(), "&Нет");

        QFileDialog save;
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setAcceptMode(QFileDialog::AcceptSave);
        EXPECT_EQ(labelText(save, "lookInLabel"), "Перейти к:");
        EXPECT_EQ(labelText(save, "fileNameLabel"), "&Имя файла:");
        EXPECT_EQ(labelText(save, "fileTypeLabel"), "Типы файлов:");
        const auto* buttons = save.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().toStdString(), "&Сохранить");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "Отмена");
        // The question a save over an existing file asks.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog",
                                              "%1 already exists.\nDo you want to replace it?")
                      .toStdString(),
                  "%1 уже существует.\nЗаменить его?");
    }
    EXPECT_EQ(cancelText(), "Cancel") << "removed with the object";
}

TEST(QtTranslations, ACatalogueThatIsNotThereIsNamedAndNothingChanges) {
    const kv::QtTranslations translations(QLocale::Icelandic);
    ASSERT_EQ(translations.missing().size(), 1);
    EXPECT_TRUE(translations.missing()[0].endsWith(QStringLiteral("/qtbase_is.qm")))
        << translations.missing()[0].toStdString();
    EXPECT_TRUE(translations.missingRemark().contains(QStringLiteral("qt6-translations-l10n")));
    EXPECT_EQ(cancelText(), "Cancel");
}

std::map<std::string, std::string> desktopEntry() {
    QFile file(QStringLiteral(KVILLAR_SOURCE_DIR "/packaging/") +
               QString::fromLatin1(kv::kDesktopFileName) + QStringLiteral(".desktop"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::map<std::string, std::string> keys;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char('#')))
            keys[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return keys;
}

// The desktop entry and the windows name the same program: a dock groups the windows with
// their launcher by the desktop file's name (Wayland) or the WM_CLASS class (X11, the
// application name), and shows the built-in icon even before the program is installed.
TEST(DesktopIdentity, TheWindowsAreTheDesktopEntrysProgram) {
    kv::identifyApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), kv::kDesktopFileName);
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), kv::kApplicationName);
    const auto entry = desktopEntry();
    EXPECT_EQ(entry.count("StartupWMClass") ? entry.at("StartupWMClass") : "(none)",
              kv::kApplicationName);
    EXPECT_EQ(entry.count("Icon") ? entry.at("Icon") : "(none)", kv::kDesktopFileName);

    QWidget window;
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull()) << "the built-in icon";
    for (const int size : {16, 32, 64, 256}) {
        const QImage picture = icon.pixmap(size, size).toImage();
        ASSERT_EQ(picture.size(), QSize(size, size));
        int drawn = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) drawn += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(drawn, size * size / 4) << size << " px: the picture is drawn, not empty";
    }
}

}  // namespace
