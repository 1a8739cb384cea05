#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "analyzer/engine/analyzer_engine.h"
#include "analyzer/engine/edge_capture.h"
#include "analyzer/engine/plain_analyzer_view.h"
#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/stream/record_feed.h"
#include "analyzer/engine/stream/stream_format.h"
#include "analyzer/engine/stream/stream_recorder.h"
#include "app/cli/cli_arguments.h"
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"
#include "app/cli/record_output.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "core/instrument_lock.h"
#include "core/line_events.h"
#include "core/qt/decimal_separator.h"
#include "core/qt/hires_timer.h"
#include "core/text_convert.h"
#include "core/translate.h"
#include "core/uart_registers.h"

namespace kv {

namespace {

// One sweep holds at most this many samples (the number of clocks is 16-bit); longer free
// captures run sweep after sweep, with no tick between them lost.
constexpr long kLongestSweep = 65535;
constexpr long kLongestCapture = static_cast<long>(kRecordCapacity);
// A record file holds a day at the fastest clock, and edges without bound.
constexpr long kLongestStream = 86'400'000;

// The analyzer windows' controls as plain values, with the sampling timer; no lamps.
class CliAnalyzerView final : public PlainAnalyzerView {
  public:
    TcsHiResTimer timer;

    CliAnalyzerView() {
        lamps = false;
        timer.setEnabled(false);
    }

    std::string analysisPeriodText() const override {
        return intToText(std::int64_t{textToInt(clockPeriod)} * textToInt(clockCount));
    }
    void setSamplingPeriod(std::int32_t ms) override {
        timer.setInterval(ms);
        timer.setResolution(ms);
    }
    std::int32_t samplingPeriodMs() const override { return timer.Interval(); }
    std::optional<std::int64_t> tickLatenessNs() const override { return timer.tickLatenessNs(); }
    Scheduling tickScheduling() const override { return timer.scheduling(); }
};

struct CaptureRequest {
    bool edges = false;
    std::optional<double> seconds;  // with edges: how long to watch
    long clockMs = 0;
    long samples = 0;
    std::optional<int> triggerInput;  // 1..4
    TriggerEdge edge = TriggerEdge::Rising;
    // A table (and which) or a dump, or the record file written as the capture runs.
    std::optional<CsvStyle> table;
    bool stream = false;
    std::string out = "-";
};

std::string amountMissing() {
    return translate("CaptureCommand",
                     "Не задано, сколько записывать: --samples N или --duration С");
}

CaptureRequest readRequest(const CliArguments& a) {
    CaptureRequest r;
    r.out = a.value("--out").value_or("-");
    if (r.out.empty())
        throw UsageError(translate("CaptureCommand", "Параметр --out ожидает имя файла или «-»"));
    r.table = tableAsked(a, r.out);
    r.stream = !a.has("--format") && namedWith(r.out, stream::kFileSuffix);
    const long longest = r.stream ? kLongestStream : kLongestCapture;
    refuseTogether(a, "--samples", "--duration");
    if (a.has("--edges")) {
        // Every change of the inputs with its time, in place of a sampling clock.
        r.edges = true;
        refuseTogether(a, "--edges", "--clock");
        refuseTogether(a, "--edges", "--trigger");
        r.samples = a.number("--samples", 1, longest).value_or(r.stream ? 0 : kLongestCapture);
        r.seconds = a.seconds("--duration");
        if (!a.has("--samples") && !r.seconds) throw UsageError(amountMissing());
        return r;
    }
    const auto clock = a.number("--clock", 1, 1'000'000);
    if (!clock) throw UsageError(translate("CaptureCommand", "Не задан такт анализа: --clock МС"));
    r.clockMs = *clock;
    if (const auto n = a.number("--samples", 1, longest)) {
        r.samples = *n;
    } else if (const auto seconds = a.seconds("--duration")) {
        const double needed = std::ceil(*seconds * 1000.0 / static_cast<double>(r.clockMs) - 1e-9);
        if (needed > static_cast<double>(longest))
            throw UsageError(withArguments(translate("CaptureCommand",
                                                     "Запись длиннее %1 отсчётов не помещается "
                                                     "в память: уменьшите --duration или "
                                                     "увеличьте --clock"),
                                           {std::to_string(longest)}));
        r.samples = std::max(1L, static_cast<long>(needed));
    } else {
        throw UsageError(amountMissing());
    }
    if (const auto trigger = a.value("--trigger")) {
        const auto colon = trigger->find(':');
        const std::string input = trigger->substr(0, colon);
        const std::string edge = colon == std::string::npos ? "" : trigger->substr(colon + 1);
        if (input.size() != 1 || input[0] < '1' || input[0] > '4' ||
            (edge != "rising" && edge != "falling"))
            throw UsageError(withArguments(
                translate("CaptureCommand",
                          "Параметр --trigger ожидает ВХОД:rising или ВХОД:falling, где ВХОД от 1 "
                          "до 4, а не «%1»"),
                {echoedValue(*trigger)}));
        r.triggerInput = input[0] - '0';
        r.edge = edge == "rising" ? TriggerEdge::Rising : TriggerEdge::Falling;
        if (r.samples > kLongestSweep + 1)
            throw UsageError(withArguments(
                translate("CaptureCommand",
                          "Запись по запуску (--trigger) — одна развёртка, не более %1 отсчётов"),
                {std::to_string(kLongestSweep + 1)}));
    }
    return r;
}

void writeRecord(const CaptureRecord& record, const CaptureRequest& r, RecordOutput& out) {
    out.write([&](TextSink& file) {
        return r.table ? writeCsv(record, file, {}, *r.table) : writeVcd(record, file);
    });
}

// A device without modem lines (a pseudo-terminal, some adapters) reads every input low: the
// capture is written, but it recorded nothing real, and the command fails.
std::optional<std::string> inputsNotRead(CliSession& s) {
    auto* driver = dynamic_cast<SerialDriverBackend*>(&s.uart().registers());
    if (!driver || !driver->modemLinesMissing(s.state().UartBase)) return std::nullopt;
    return translate("CaptureCommand",
                     "Входы не прочитаны: устройство не сообщает их уровни, в записи все они "
                     "низкие");
}

// Said after a capture that failed: what was recorded up to then is saved all the same.
std::string savedAfterFailure(const std::string& failure) {
    return withArguments(translate("CaptureCommand", "%1; запись прервана, записанное сохранено"),
                         {withoutClosingPeriod(failure)});
}

// A summary line: its clauses, each a whole text, one after another.
std::string clauses(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : "; ") + part;
    return line;
}

// Pulses shorter than a clock between two samples: the inputs the analyzer marked as changed
// without two status reads showing it.
long glitches(const CaptureRecord& record) {
    long count = 0;
    for (const auto& span : record.spans())
        for (const RecordSample& sample : span) count += std::popcount(sample.flags);
    return count;
}

// The record file a capture writes as it runs: its writer thread and the feed from the record.
struct StreamOutput {
    explicit StreamOutput(const std::string& path)
        : recorder(std::make_unique<stream::StreamWriter>(stream::createStreamFile(path),
                                                          kRegisterReadGrainNs)),
          feed(recorder) {}
    stream::StreamRecorder recorder;
    stream::RecordFeed feed;

    // Takes the record's new samples; the writer's failure (a full disk), if it stopped.
    std::optional<std::string> take(const CaptureRecord& record) {
        feed.take(record);
        if (recorder.failed()) return recorder.failure();
        return std::nullopt;
    }
    // The rest, and the file closed; the failure that stopped or closed it, if any.
    std::optional<std::string> close(const CaptureRecord& record) {
        if (!recorder.failed()) {
            feed.take(record);
            feed.amendNewest(record);
        }
        try {
            recorder.close();
        } catch (const std::exception& failure) {
            return std::string(failure.what());
        }
        if (recorder.lost() != 0)
            return withArguments(
                translate("CaptureCommand", "Запись на диск не успевала: потеряно отсчётов: %1"),
                {std::to_string(recorder.lost())});
        return std::nullopt;
    }
};

class CaptureRun {
  public:
    CaptureRun(CliSession& session, const CaptureRequest& request, RecordOutput& out,
               StreamOutput* stream)
        : s_(session),
          r_(request),
          out_(out),
          stream_(stream),
          engine_(session.state(), session.uart(), view_, session.clock()),
          separator_(localeDecimalSeparator()) {}

    void start() {
        const Backend& backend = s_.hardware().backend;
        engine_.record().setBackend({backendKindName(backend.kind), backend.label});
        s_.uart().deriveUartBase();
        view_.clockPeriod = intToText(r_.clockMs);
        view_.setSamplingPeriod(static_cast<std::int32_t>(r_.clockMs));
        const bool oneSweep = r_.triggerInput || r_.samples <= kLongestSweep;
        if (r_.triggerInput) {
            view_.trigger = true;
            const TriggerSource sources[] = {TriggerSource::Input1, TriggerSource::Input2,
                                             TriggerSource::Input3, TriggerSource::Input4};
            view_.source = sources[*r_.triggerInput - 1];
            view_.edge = r_.edge;
        }
        // A free sweep records its number of clocks; a triggered one the trigger sample more.
        const long clocks = r_.triggerInput ? r_.samples - 1 : std::min(r_.samples, kLongestSweep);
        view_.clockCount = intToText(clocks);
        view_.run = oneSweep ? RunButton::Single : RunButton::Continuous;
        // Each tick runs on the timer's own thread, which alone wakes per tick; the main thread
        // only shows the progress and the remarks, and ends the capture when told.
        view_.timer.setOnTimer([] {});
        view_.timer.setOnThreadTimer([this] { tick(); });
        s_.onInterrupt = [this] { stop(); };
        remarks_.setInterval(250);
        QObject::connect(&remarks_, &QTimer::timeout, &remarks_, [this] {
            const std::lock_guard lock(instrumentLock());
            s_.printNewRemarks();  // as they come, not only at the end
        });
        remarks_.start();
        // The run starts once the event loop runs, so the first tick is not held up by start-up.
        QTimer::singleShot(0, &progress_, [this] {
            s_.run([this] {
                engine_.startRun();
                view_.timer.setEnabled(true);
            });
        });
        terminal_ = ::isatty(STDERR_FILENO) == 1;
        if (terminal_) {
            progress_.setInterval(200);
            QObject::connect(&progress_, &QTimer::timeout, &progress_, [this] { showProgress(); });
            progress_.start();
        }
    }

  private:
    // On the timer's thread. Once the capture has what it asked for, or failed, it takes no
    // more samples and has the main thread end it: the thread cannot stop itself.
    void tick() {
        const std::lock_guard lock(instrumentLock());
        if (ended_) return;
        try {
            engine_.onSamplingTick();
        } catch (const std::exception& failure) {
            // The device vanished, say: the samples taken so far are kept.
            end(failure.what());
            return;
        }
        if (stream_) {
            if (auto failure = stream_->take(engine_.record())) return end(std::move(*failure));
        }
        if (view_.run == RunButton::Stop || (view_.run == RunButton::Continuous &&
                                             taken() >= static_cast<std::uint64_t>(r_.samples)))
            end({});
    }

    void end(std::string failure) {
        ended_ = true;
        QMetaObject::invokeMethod(
            &remarks_, [this, failure] { s_.run([this, &failure] { stop(failure); }); },
            Qt::QueuedConnection);
    }

    std::uint64_t taken() const {
        return stream_ ? stream_->feed.samples() : engine_.record().size();
    }

    // Sampling ends, the file is written and the summary printed; after a failure too, when
    // anything was recorded, and then the failure is told (status 1).
    void stop(const std::string& failure = {}) {
        if (stopped_) return;
        stopped_ = true;
        view_.timer.setEnabled(false);  // its thread is gone after this
        view_.run = RunButton::Stop;
        progress_.stop();
        remarks_.stop();
        if (terminal_) std::fputs("\r\033[K", stderr);
        if (stream_) return stopStream(failure);
        const bool recorded = engine_.record().size() > 0;
        if (recorded || failure.empty()) {
            try {
                writeRecord(engine_.record(), r_, out_);
            } catch (const std::exception&) {
                if (!failure.empty()) s_.fail(withClosingPeriod(failure));
                throw;  // and why the record could not be written
            }
            summary();
        }
        conclude(failure, recorded);
    }

    // The record file is closed (what the ring still holds taken first), the summary printed.
    void stopStream(std::string failure) {
        const std::optional<std::string> closing = stream_->close(engine_.record());
        if (failure.empty() && closing) failure = *closing;
        const bool recorded = stream_->feed.samples() > 0;
        if (recorded) summary();
        conclude(failure, recorded);
    }

    // The run's status: its failure (saying what was kept of it), inputs that could not be
    // read, or success.
    void conclude(const std::string& failure, bool recorded) {
        if (!failure.empty())
            s_.fail(withClosingPeriod(recorded ? savedAfterFailure(failure) : failure));
        else if (const auto unread = inputsNotRead(s_))
            s_.fail(withClosingPeriod(*unread));
        else
            s_.finish(0);
    }

    std::string ms(double ns) const {
        const auto us = static_cast<std::int64_t>(std::llround(ns / 1000.0));
        return withArguments(translate("CaptureCommand", "%1 мс"), {fixed3(us, 1000, separator_)});
    }

    void summary() {
        const CaptureRecord& record = engine_.record();
        std::uint64_t late = 0, merged = 0, marks = 0, intervals = 0;
        double meanNs = 0;
        std::int64_t p99Ns = 0;
        if (stream_) {
            // The whole capture's figures: the ring holds only its end.
            late = stream_->feed.lateTicks();
            merged = stream_->feed.mergedTicks();
            intervals = stream_->feed.intervals();
            meanNs = stream_->feed.meanIntervalNs();
            p99Ns = stream_->feed.p99IntervalNs().value_or(0);
            marks = stream_->feed.glitches();
        } else {
            // The capture's sweeps as one run, as the viewer measures each of them.
            const SweepTiming t = record.endSweep() > record.firstSweep()
                                      ? record.timing(record.firstSweep(), record.endSweep())
                                      : SweepTiming{};
            late = t.lateTicks;
            merged = t.mergedTicks;
            intervals = t.intervals;
            meanNs = static_cast<double>(t.meanNs);
            p99Ns = t.p99Ns;
            marks = static_cast<std::uint64_t>(glitches(record));
        }
        std::vector<std::string> parts = {
            withArguments(translate("CaptureCommand", "Отсчётов: %1 из %2"),
                          {std::to_string(taken()), std::to_string(r_.samples)}),
            intervals
                ? withArguments(
                      translate("CaptureCommand", "такт: задан %1 мс, измерен %2 (p99 %3)"),
                      {std::to_string(r_.clockMs), ms(meanNs), ms(static_cast<double>(p99Ns))})
                : withArguments(translate("CaptureCommand", "такт: задан %1 мс, измерен —"),
                                {std::to_string(r_.clockMs)}),
            merged ? withArguments(translate("CaptureCommand",
                                             "опоздавших тактов: %1, из них на целый такт: %2"),
                                   {std::to_string(late), std::to_string(merged)})
                   : withArguments(translate("CaptureCommand", "опоздавших тактов: %1"),
                                   {std::to_string(late)}),
            withArguments(translate("CaptureCommand", "сбоев короче такта: %1"),
                          {std::to_string(marks)})};
        // How the clock was kept, which the figures depend on.
        if (!record.empty()) {
            const std::string how =
                schedulingText(record.sweep(record.firstSweep()).settings.scheduling);
            if (!how.empty()) parts.push_back(how);
        }
        std::fprintf(stderr, "%s\n", clauses(parts).c_str());
    }

    void showProgress() {
        long done = 0;
        {
            const std::lock_guard lock(instrumentLock());
            done = static_cast<long>(taken());
        }
        const int width = 30;
        const int filled = static_cast<int>(static_cast<double>(width) * static_cast<double>(done) /
                                            static_cast<double>(r_.samples));
        const long leftMs = (r_.samples - done) * r_.clockMs;
        std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, width)), '#');
        bar.resize(width, '.');
        const std::string state =
            view_.trigger && done == 0
                ? translate("CaptureCommand", "ожидание запуска")
                : withArguments(translate("CaptureCommand", "%1/%2, осталось %3 с"),
                                {std::to_string(done), std::to_string(r_.samples),
                                 std::to_string((leftMs + 999) / 1000)});
        std::fprintf(stderr, "\r[%s] %s\033[K", bar.c_str(), state.c_str());
        std::fflush(stderr);
    }

    CliSession& s_;
    CaptureRequest r_;
    RecordOutput& out_;
    StreamOutput* stream_;
    CliAnalyzerView view_;
    AnalyzerEngine engine_;
    char separator_;
    QTimer progress_;
    QTimer remarks_;
    bool terminal_ = false;
    bool stopped_ = false;
    bool ended_ = false;  // under the instrument lock
};

// Every change of the inputs as the backend tells it, each one a sample of the record.
class EdgeCaptureRun {
  public:
    EdgeCaptureRun(CliSession& session, const CaptureRequest& request, RecordOutput& out,
                   StreamOutput* stream)
        : s_(session),
          r_(request),
          out_(out),
          stream_(stream),
          capture_(s_.uart().registers(), record_, s_.clock()) {}
    EdgeCaptureRun(const EdgeCaptureRun&) = delete;
    EdgeCaptureRun& operator=(const EdgeCaptureRun&) = delete;

    void start() {
        const Backend& backend = s_.hardware().backend;
        if (!capture_.available())
            throw UsageError(withArguments(translate("CaptureCommand",
                                                     "Способ доступа «%1» не сообщает о событиях "
                                                     "линий: запись по фронтам (--edges) "
                                                     "возможна через driver или sim"),
                                           {backendKindName(backend.kind)}));
        s_.uart().deriveUartBase();
        record_.setBackend({backendKindName(backend.kind), backend.label});
        capture_.limitTo(static_cast<std::size_t>(r_.samples));
        capture_.start(s_.state().UartBase, s_.state().PortNumber);
        // A backend that can wake us is slept on between changes; the slow timer is only a net.
        // One that cannot is looked at every 5 ms.
        if (const int fd = capture_.wakeFd(); fd >= 0) {
            wake_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(wake_.get(), &QSocketNotifier::activated, &poll_,
                             [this] { s_.run([this] { take(); }); });
            poll_.setInterval(1000);
        } else {
            poll_.setInterval(5);
        }
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { s_.run([this] { take(); }); });
        poll_.start();
        if (r_.seconds)
            QTimer::singleShot(static_cast<int>(*r_.seconds * 1000), Qt::PreciseTimer, &poll_,
                               [this] { s_.run([this] { stop(); }); });
        s_.onInterrupt = [this] { stop(); };
    }

  private:
    void take() {
        capture_.poll();
        if (stopped_) return;
        if (stream_) {
            if (const auto failure = stream_->take(record_)) return stop(false, *failure);
        }
        if (capture_.full())
            stop();
        else if (capture_.status().mode == LineEventMode::Ended)
            stop(true);  // the device went away: nothing more will come
    }

    // The watch ends (the capture, stopped short of the events asked for, holds its last levels
    // until now), the file is written and the summary printed; when the device went away, the
    // capture has failed (status 1) with what it recorded saved.
    void stop(bool deviceGone = false, std::string failure = {}) {
        if (stopped_) return;
        stopped_ = true;
        poll_.stop();
        if (wake_) wake_->setEnabled(false);  // level-triggered: nothing takes the events now
        const bool full = capture_.full();
        capture_.stop();
        const LineEventStatus status = capture_.status();
        // The events, without the sample that closes a capture stopped short of them.
        if (stream_) {
            const std::optional<std::string> closing = stream_->close(record_);
            if (failure.empty() && closing) failure = *closing;
        } else {
            writeRecord(record_, r_, out_);
        }
        const std::uint64_t all = stream_ ? stream_->feed.samples() : record_.size();
        const std::uint64_t events = all - (full || all == 0 ? 0 : 1);
        for (const std::string& remark : status.remarks) s_.printRemark(remark);
        // How the events came while the watch ran: the status, stopped now, says Off.
        const LineEventMode gathered = capture_.gatheredBy();
        std::string watch =
            gathered == LineEventMode::Sampling ? translate("CaptureCommand", "опрос линий")
            : gathered == LineEventMode::Ended ? translate("CaptureCommand", "наблюдение прервано")
                                               : translate("CaptureCommand", "по прерываниям");
        if (!status.resolutionText.empty())
            watch = withArguments(translate("CaptureCommand", "%1 (%2)"),
                                  {watch, status.resolutionText});
        std::vector<std::string> parts = {
            withArguments(translate("CaptureCommand", "Событий: %1"), {std::to_string(events)}),
            watch,
            withArguments(translate("CaptureCommand", "потеряно: %1"),
                          {std::to_string(status.overflowed)}),
            withArguments(
                translate("CaptureCommand", "скрытых изменений: %1"),
                {std::to_string(stream_ ? stream_->feed.glitches()
                                        : static_cast<std::uint64_t>(glitches(record_)))})};
        if (const std::string how = schedulingText(status.scheduling); !how.empty())
            parts.push_back(how);
        std::fprintf(stderr, "%s\n", clauses(parts).c_str());
        if (!failure.empty())
            s_.fail(withClosingPeriod(all > 0 ? savedAfterFailure(failure) : failure));
        else if (deviceGone)
            s_.fail(translate("CaptureCommand",
                              "Запись по фронтам прервана: устройство отключено; записанное "
                              "сохранено."));
        else if (const auto unread = inputsNotRead(s_))
            s_.fail(withClosingPeriod(*unread));
        else
            s_.finish(0);
    }

    CliSession& s_;
    CaptureRequest r_;
    RecordOutput& out_;
    StreamOutput* stream_;
    CaptureRecord record_;
    EdgeCapture capture_;
    QTimer poll_;
    std::unique_ptr<QSocketNotifier> wake_;
    bool stopped_ = false;
};

}  // namespace

int runCapture(int& argc, char** argv, const CliArguments& a) {
    const CaptureRequest request = readRequest(a);
    if (request.out == "-") requireStandardOutput();

    CliSession session(argc, argv, a.backend(), a.port());
    // A file is opened once the session has given up the rights it does not need. A record
    // file is written in place as the capture runs; a dump or table once it has ended.
    std::optional<StreamOutput> stream;
    if (request.stream) stream.emplace(request.out);
    RecordOutput output(request.stream ? std::string("-") : request.out);
    StreamOutput* streaming = stream ? &*stream : nullptr;
    if (request.edges) {
        EdgeCaptureRun run(session, request, output, streaming);
        run.start();  // a backend without line events is a usage error
        return session.exec();
    }
    CaptureRun run(session, request, output, streaming);
    session.run([&] { run.start(); });
    return session.exec();
}

}  // namespace kv
