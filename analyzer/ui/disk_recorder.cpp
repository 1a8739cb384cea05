/*
 * Turns a checkable menu item into the start and stop of a recording, and passes on to that
 * recording the samples gained by the sampled record and by a capture by edges. The shared state
 * is recording_: it is set, taken away and fed under the instrument lock, while the slow steps,
 * making the file and closing it, run outside. A timer that runs only during a recording refreshes
 * the status and turns a writer's failure into a stop. A stop, the program's end and the
 * destructor each detach the recording through takeRecording().
 */
#include "analyzer/ui/disk_recorder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <mutex>

#include "analyzer/session/disk_recording.h"
#include "core/failure.h"
#include "core/instrument_lock.h"
#include "core/qt/connect_guarded.h"
#include "core/qt/failure_boundary.h"

namespace kv {

namespace {

// How often the status is brought up to date and the writer looked at for a failure.
constexpr int kWatchMs = 500;

// Said when writing ended on a failure: what was written is kept and opens.
std::string stoppedAfter(const std::string& failure) {
    // A free function has no tr(), so the translation context is spelled out. The failure loses
    // its closing period because the sentence goes on after it.
    return QCoreApplication::translate("kv::DiskRecorder",
                                       "%1; запись на диск остановлена, записанное сохранено")
        .arg(QString::fromStdString(withoutClosingPeriod(failure)))
        .toStdString();
}

}  // namespace

DiskRecorder::DiskRecorder(const CaptureRecord& sampled, QWidget* dialogs)
    : QObject(dialogs), sampled_(sampled), dialogs_(dialogs), chooser_(chooseFile) {
    item_ = new QAction(tr("Запись на диск…"), this);
    item_->setObjectName(QStringLiteral("RecordToDiskItem"));
    item_->setCheckable(true);
    item_->setToolTip(
        tr("Записывать всё, что снимают окна, в файл записи (.kvr), сколько "
           "угодно долго"));
    // The signal is triggered, not toggled: showStatus() calls setChecked(), which emits toggled,
    // and that would start or stop a recording by itself.
    connectGuarded(item_, &QAction::triggered, this, [this](bool on) { itemTriggered(on); });
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    // Not a user action: a failure found here opens its own box.
    connect(watch_, &QTimer::timeout, this, [this] { guarded([this] { watch(); }); });
    // The program's end closes the file whole.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { takeRecording(); });
}

DiskRecorder::~DiskRecorder() {
    // The returned recording is destroyed here, after the lock was released. If aboutToQuit
    // already took it, the pointer is null and nothing happens.
    takeRecording();
}

void DiskRecorder::setFileChooser(FileChooser chooser) {
    // An empty chooser brings the standard dialog back, so itemTriggered() can call chooser_
    // without a check.
    chooser_ = chooser ? std::move(chooser) : FileChooser(chooseFile);
}

void DiskRecorder::itemTriggered(bool on) {
    // The item shows what runs, whatever the outcome.
    struct Sync {
        DiskRecorder* r;
        // Qt has flipped the check mark before the handler runs. A cancelled dialog or a throwing
        // start() would leave it wrong, so the destructor sets it right on every way out.
        ~Sync() { r->showStatus(); }
    } sync{this};
    if (!on) {
        stop();
        return;
    }
    if (recording()) return;
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : dialogs_;
    const QString path = chooser_(FileChoice::RecordToDisk, parent).path;
    if (path.isEmpty()) return;
    start(path);
}

void DiskRecorder::start(const QString& path) {
    // A failure raised while the old recording closes leaves start() here, before the new file is
    // made.
    if (recording()) stop();
    // Made outside the lock: creating the file and the writer's thread may take a while.
    const std::string file = path.toStdString();
    auto recording = maker_ ? std::make_unique<DiskRecording>(maker_(file), file, sampled_)
                            : std::make_unique<DiskRecording>(file, sampled_);
    {
        // startNow() and the hand-over share one lock, so no tick can append samples after the
        // recording has begun but before takeSampled() can see it.
        const std::lock_guard lock(instrumentLock());
        recording->startNow();
        recording_ = std::move(recording);
    }
    watch_->start();
    showStatus();
}

std::unique_ptr<DiskRecording> DiskRecorder::takeRecording() {
    std::unique_ptr<DiskRecording> recording;
    {
        // Moving the pointer out under the lock means that the sampling thread has either finished
        // with the recording or finds none; after that the caller owns it alone.
        const std::lock_guard lock(instrumentLock());
        recording = std::move(recording_);
    }
    watch_->stop();
    return recording;
}

void DiskRecorder::stop() {
    const std::unique_ptr<DiskRecording> recording = takeRecording();
    // The status is shown before close(), so the item and the label already say that nothing is
    // recorded when close() throws.
    showStatus();
    if (!recording) return;
    try {
        recording->close();
    } catch (const std::exception& failure) {
        throw Failure("EWriteError", stoppedAfter(failure.what()));
    }
}

void DiskRecorder::takeSampled() {
    // The main window calls this from runTick() with the instrument lock held by the same thread,
    // so that lock has to be one a thread can take twice.
    const std::lock_guard lock(instrumentLock());
    if (recording_) recording_->takeSampled();
}

void DiskRecorder::takeEdges(const CaptureRecord& edges) {
    const std::lock_guard lock(instrumentLock());
    if (recording_) recording_->takeEdges(edges);
}

void DiskRecorder::endEdges(const CaptureRecord& edges) {
    const std::lock_guard lock(instrumentLock());
    if (recording_) recording_->endEdges(edges);
}

void DiskRecorder::edgesGone() {
    const std::lock_guard lock(instrumentLock());
    if (recording_) recording_->edgesGone();
}

void DiskRecorder::watch() {
    if (recording_ && recording_->failed()) {
        // stop() also halts the timer and empties recording_, so one failure is reported once and
        // not at every interval.
        stop();  // raises why
        return;
    }
    showStatus();
}

QString DiskRecorder::statusText() const {
    if (!recording_) return {};
    // The L in a placeholder formats the number by the locale. A megabyte is 1,000,000 bytes here:
    // 12,345,678 bytes show as 12.3, with the locale's decimal sign.
    return tr("Запись на диск: %1, отсчётов: %L2, %L3 МБ")
        .arg(QFileInfo(QString::fromStdString(recording_->path())).fileName())
        .arg(static_cast<qulonglong>(recording_->written()))
        .arg(static_cast<double>(recording_->fileBytes()) / 1e6, 0, 'f', 1);
}

void DiskRecorder::showStatusIn(QLabel* label) {
    // The label is the connection's context, so the connection ends with it. Nothing is sent on
    // connecting: the label has to start hidden, as the main window's does.
    connect(this, &DiskRecorder::statusChanged, label, [label](const QString& text) {
        label->setText(text);
        label->setAccessibleDescription(text);
        label->setVisible(!text.isEmpty());
    });
}

void DiskRecorder::showStatus() {
    item_->setChecked(recording());
    item_->setText(recording() ? tr("Остановить запись на диск") : tr("Запись на диск…"));
    const QString text = statusText();
    // The timer comes here twice a second; an unchanged text emits nothing, so the labels are left
    // alone.
    if (text == shown_) return;
    shown_ = text;
    emit statusChanged(text);
}

}  // namespace kv
