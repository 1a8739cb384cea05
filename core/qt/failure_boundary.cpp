#include "core/qt/failure_boundary.h"

#include "core/failure.h"
#include "core/qt/failure_episodes.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <typeinfo>

namespace kv {

namespace {

FailurePresenter& failurePresenter() {
    static FailurePresenter presenter;
    return presenter;
}

MessageBoxPresenter& messageBoxPresenter() {
    static MessageBoxPresenter presenter;
    return presenter;
}

// Texts whose error box is open right now (GUI thread only).
std::set<std::string>& openFailureTexts() {
    static std::set<std::string> texts;
    return texts;
}

FailureEpisodes& episodes() {
    static FailureEpisodes episodes;
    return episodes;
}

void announceRecurring() {
    RecurringFailure::instance().setText(QString::fromStdString(episodes().recurring()));
}

// A modal box; without a GUI application there is nothing to show it on, so the text goes to
// stderr instead.
void showModalBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    // The title is one of the program's (kApplicationTitle), shown in its language.
    QMessageBox box(icon, QCoreApplication::translate("FailureBoundary", caption.c_str()),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    // A message quotes what the user typed: it is shown as it stands, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::string failureKind(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Failure*>(&failure)) return own->kind();
    const char* mangled = typeid(failure).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

std::string programFileName() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !path.filename().empty()) return path.filename().string();
    return "kvillar";
}

}  // namespace

void setFailurePresenter(FailurePresenter presenter) {
    failurePresenter() = std::move(presenter);
}

void setMessageBoxPresenter(MessageBoxPresenter presenter) {
    messageBoxPresenter() = std::move(presenter);
}

namespace {

void showFailureBox(const std::string& text) {
    // The box pumps events, so a failure recurring on every tick comes back here while it is
    // open; one box per message is enough.
    auto& open = openFailureTexts();
    if (!open.insert(text).second) return;
    try {
        if (failurePresenter())
            failurePresenter()(text);
        else
            showModalBox(QMessageBox::Critical, kApplicationTitle, text);
    } catch (...) {
        // Reporting must not fail in turn: this runs inside the handler boundary.
    }
    open.erase(text);
}

}  // namespace

void reportFailure(const std::exception& failure) {
    showFailureBox(withClosingPeriod(failure.what()));
}

void reportTickFailure(const void* source, const std::exception& failure) {
    const std::string text = withClosingPeriod(failure.what());
    const bool opensBox = episodes().tickFailed(source, text);
    announceRecurring();
    if (opensBox) showFailureBox(text);
}

void tickCompleted(const void* source) {
    if (episodes().tickCompleted(source)) announceRecurring();
}

void userActionStarts() {
    if (episodes().userActionStarts()) announceRecurring();
}

RecurringFailure& RecurringFailure::instance() {
    static RecurringFailure announcer;
    return announcer;
}

void RecurringFailure::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    emit changed(text_);
}

void showMessageBox(const std::string& text, const std::string& caption) {
    if (messageBoxPresenter())
        messageBoxPresenter()(text, caption);
    else
        showModalBox(QMessageBox::NoIcon, caption, text);
}

std::string applicationErrorText(const std::exception& failure, const std::string& moduleName,
                                 const void* address) {
    char head[512];
    std::snprintf(head, sizeof head, "Exception %s in module %s at %p.\n",
                  failureKind(failure).c_str(), moduleName.c_str(), address);
    return head + withClosingPeriod(failure.what());
}

void reportApplicationErrorAndExit(const std::exception& failure) {
    const std::string text =
        applicationErrorText(failure, programFileName(), __builtin_return_address(0));
    try {
        if (messageBoxPresenter())
            messageBoxPresenter()(text, "Application Error");
        else
            showModalBox(QMessageBox::Critical, "Application Error", text);
    } catch (...) {
    }
    // No unwinding: the failure happened half-way through building the windows.
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace kv
