/*
 * Runs the work on its own thread and carries its exception to the caller of finish(). The thread
 * sets failure_ before done_, and finish() joins before reading it.
 */
#include "analyzer/session/file_job.h"

#include <new>
#include <utility>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

FileJob::FileJob(std::string path, Work work) : path_(std::move(path)) {
    thread_ = std::thread([this, work = std::move(work)] {
        WriteControl control;
        control.progress = [this](double share) { progress_ = share; };
        control.cancel = &cancel_;
        try {
            work(control);
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_ = true;
    });
}

FileJob::~FileJob() {
    // Set before the join, so that the wait lasts only until the work notices it.
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

void FileJob::finish() {
    if (thread_.joinable()) thread_.join();
    if (!failure_) return;
    // Taken out first, so a second finish() returns quietly. Failures other than bad_alloc pass
    // through unchanged.
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        throw Failure(
            "EOutOfMemory",
            withArguments(translate("FileJob", "Не хватило памяти для файла «%1»"), {path_}));
    }
}

}  // namespace kv
