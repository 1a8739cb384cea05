#pragma once

class QProgressBar;
class QPushButton;
class QString;

namespace kv {

class FileJob;

// A background file job as a window shows it: its progress bar (0..1000) and its "Отменить"
// button, both shown while it runs.
void showJobStarted(QProgressBar* bar, QPushButton* cancel, const QString& format);
void hideJob(QProgressBar* bar, QPushButton* cancel);
// Brings the bar up to the job's progress; once the job is done, hides the two. True then.
bool showJobProgress(const FileJob& job, QProgressBar* bar, QPushButton* cancel);

}  // namespace kv
