#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/stream/record_feed.h"
#include "analyzer/engine/stream/stream_recorder.h"
#include "analyzer/engine/stream/stream_writer.h"

namespace kv {

// "Запись на диск": the windows' captures written into a record file as they are taken, memory
// flat however long it runs. The file takes the main window's sampled sweeps, and a capture by
// edges while one runs; one capture at a time, in time order: what the sampler takes while a
// capture by edges runs stays in the windows' record only. The samples are handed on by the
// thread that appends them and written by the recorder's own thread.
//
// Every call is made holding the instrument lock (kv::instrumentLock()), from whichever thread
// appends to the record it names; the destructor and close() are not, as they wait for the
// writer.
class DiskRecording {
  public:
    // Creates the file at `path` (a file there is replaced); `sampled` is the main window's
    // record, whose samples go into it from startNow() on. Throws kv::Failure when it cannot be
    // made. Reads nothing of the record: it may be made outside the instrument lock.
    DiskRecording(const std::string& path, const CaptureRecord& sampled);
    // The same into the file given (tests fill its disk at any byte).
    DiskRecording(std::unique_ptr<stream::StreamFile> file, std::string path,
                  const CaptureRecord& sampled);
    // Closes the file; a failure then is not told (close() tells it).
    ~DiskRecording();
    DiskRecording(const DiskRecording&) = delete;
    DiskRecording& operator=(const DiskRecording&) = delete;

    // What the sampled record holds now is not part of the recording, what it gains from now
    // on is: called once, as the recording is put where the appends hand samples on.
    void startNow();
    // The sampled record gained samples (call at least once per ring's worth).
    void takeSampled();
    // A capture by edges into `edges` runs and gained samples; it ended (its last sample and
    // what it learnt of itself written, the sampled sweeps taken up again from here).
    void takeEdges(const CaptureRecord& edges);
    void endEdges(const CaptureRecord& edges);
    // The capture by edges went without being ended here (its record is gone): the sampled
    // sweeps are taken up again.
    void edgesGone();

    const std::string& path() const { return path_; }
    // Samples written to the file so far, and the file's size in bytes (0 when unknown).
    std::uint64_t written() const { return recorder_.written(); }
    std::uint64_t fileBytes() const;
    // True once writing stopped on a failure (a full disk) or samples were lost to a writer
    // that could not keep up; failure() says which, in the program's words.
    bool failed() const { return recorder_.failed() || recorder_.lost() != 0; }
    std::string failure() const;

    // Writes what is left and closes the file. Throws kv::Failure with the failure that
    // stopped or closed it; what was written stays readable.
    void close();

  private:
    const CaptureRecord& sampled_;
    std::string path_;
    stream::StreamRecorder recorder_;
    stream::RecordFeed feed_;
    const CaptureRecord* feeding_;  // the record the file takes samples from now
};

}  // namespace kv
