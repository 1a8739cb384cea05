#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "analyzer/engine/record/file_output.h"

namespace kv {

// A save or an open of a record file running on a thread of its own. The thread never reports
// anything itself: the GUI thread looks at progress() and, once done(), calls finish(), which
// raises the work's failure there, inside the handler that watches it.
class FileJob {
  public:
    // The work writes or reads `path`, reporting through the control it is given and stopping
    // when that says so.
    using Work = std::function<void(const WriteControl& control)>;

    FileJob(std::string path, Work work);
    // Cancels what still runs and waits for it.
    ~FileJob();
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    const std::string& path() const { return path_; }
    double progress() const { return progress_; }  // 0..1
    bool done() const { return done_; }
    // Asks the work to stop; a cancelled save leaves the old file, a cancelled open nothing.
    void cancel() { cancel_ = true; }
    // Waits for the work and raises its failure; memory running out is a failure that names
    // the file.
    void finish();

  private:
    std::string path_;
    std::atomic<double> progress_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace kv
