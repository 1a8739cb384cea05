/*
 * Keeps a progress bar and its cancel button in step with a background file job, from the reset at
 * its start to hiding both at its end.
 */
#include "analyzer/ui/job_progress.h"

#include <QProgressBar>
#include <QPushButton>
#include <QString>

#include <cmath>

#include "analyzer/session/file_job.h"

namespace kv {

void showJobStarted(QProgressBar* bar, QPushButton* cancel, const QString& format) {
    bar->setValue(0);
    bar->setFormat(format);
    bar->setVisible(true);
    cancel->setVisible(true);
}

void hideJob(QProgressBar* bar, QPushButton* cancel) {
    bar->setVisible(false);
    cancel->setVisible(false);
}

bool showJobProgress(const FileJob& job, QProgressBar* bar, QPushButton* cancel) {
    // Scales the fraction to the bar's range and rounds: 0.4567 gives 457.
    bar->setValue(static_cast<int>(std::lround(job.progress() * 1000)));
    if (!job.done()) return false;
    hideJob(bar, cancel);
    return true;
}

}  // namespace kv
