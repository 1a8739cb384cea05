/*
 * Runs the signal generator without windows. The options become a request, checked in full before
 * the session touches the hardware; a run object then feeds the request to the generator engine
 * and the pattern player through a view made of plain values and timers. Once started, the work
 * goes on in timer and port events on the event loop, with pattern steps on a timer's own thread.
 * Output 1 and the pattern each set a flag when they end, and the run stops when both are set and
 * nothing endless is left, or earlier on --duration or an interrupt.
 */
#include <QTimer>

#include <cstdio>
#include <memory>
#include <mutex>

#include "app/cli/cli_arguments.h"
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"
#include "core/backends/serial_driver_backend.h"
#include "core/backends/serial_line_format.h"
#include "core/instrument_lock.h"
#include "core/qt/decimal_separator.h"
#include "core/qt/hires_timer.h"
#include "core/qt/hires_timer_control.h"
#include "core/text_convert.h"
#include "core/translate.h"
#include "core/uart_registers.h"
#include "generator/engine/bit_rate.h"
#include "generator/engine/generator_engine.h"
#include "generator/engine/pattern/pattern_player.h"
#include "generator/engine/pattern/pattern_presets.h"
#include "generator/engine/pattern/pattern_text.h"
#include "generator/engine/plain_generator_view.h"

namespace kv {

namespace {

// How often the command looks at a pattern that plays on its timer's thread.
constexpr int kSettleMs = 5;

// The output lines window's controls as plain values, with high-resolution timers: the
// generator engine reads and sets them as it does the window's.
class CliGeneratorView final : public PlainGeneratorView {
  public:
    // The controls point at timers inside the same object, so a copy or move of the view would
    // leave them pointing at the old one.
    CliGeneratorView() {
        separator = localeDecimalSeparator();
        for (std::size_t i = 0; i < timers_.size(); ++i) {
            timers_[i].setEnabled(false);
            controls_[i].timer = &timers_[i];
        }
    }

    // The index is the one behind burstTimer(), toggleTimer() and patternTimer(). GenerateRun
    // hangs its handlers on these numbers, so a change of order has to be made in both places, or
    // one output's timer would run another's handler.
    TcsHiResTimer& timer(int i) { return timers_[static_cast<std::size_t>(i)]; }
    GeneratorTimer& patternTimer() { return controls_[3]; }

    GeneratorTimer& burstTimer() override { return controls_[0]; }
    GeneratorTimer& toggleTimer(HandshakeOutput output) override {
        return controls_[1 + index(output)];
    }

  private:
    std::array<TcsHiResTimer, 4> timers_;  // bursts, toggles of outputs 2 and 3, the pattern
    std::array<HiResTimerControl, 4> controls_;
};

// The serial port with a second listener for its transmit-empty event: the engine's first.
class ObservedPort final : public SerialPort {
  public:
    explicit ObservedPort(SerialPort& port) : port_(port) {}
    // The handler given to the port captures this object, while the port belongs to the session's
    // hardware and lives on after it.
    ~ObservedPort() override { port_.setOnCommEvent({}); }

    // Looked up at the time of the event, so it may be set or replaced after the engine has
    // installed its own handler.
    std::function<void()> afterEvent;

    void setCommPort(int port) override { port_.setCommPort(port); }
    int commPort() const override { return port_.commPort(); }
    void open() override { port_.open(); }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    void sendString(const std::string& bytes) override { port_.sendString(bytes); }
    void flushOutBuffer() override { port_.flushOutBuffer(); }
    // The port gets a wrapper instead of the engine's handler. Until the engine calls this,
    // afterEvent is not reached either.
    void setOnCommEvent(std::function<void()> handler) override {
        engineHandler_ = std::move(handler);
        port_.setOnCommEvent([this] {
            if (engineHandler_) engineHandler_();
            if (afterEvent) afterEvent();
        });
    }
    void setOnCommFailure(std::function<void(const Failure&)> handler) override {
        port_.setOnCommFailure(std::move(handler));
    }

  private:
    SerialPort& port_;
    std::function<void()> engineHandler_;
};

enum class Level { Low, High, Square };

// What the command line asked for; an empty optional means the option was not given, which differs
// from 0 or low. In levels and toggleMs index 0 is DTR and index 1 is RTS.
struct GenerateRequest {
    std::optional<std::string> mode;
    std::optional<long> shape, divisor, size, period, count;
    std::optional<double> duration;
    std::optional<Level> levels[2];
    std::optional<long> toggleMs[2];
    std::optional<Pattern> pattern;
    Playback playback = Playback::Once;
};

// One line of what the run did, on standard output.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
}

// "--preset" names, for the message that lists them.
std::string presetNames() {
    std::string names;
    for (const PatternPreset& p : patternPresets()) names += (names.empty() ? "" : ", ") + p.name;
    return names;
}

// Any other word counts as low, so the caller has to limit the words first, as readRequest() does
// with word().
Level levelOf(const std::string& word) {
    return word == "square" ? Level::Square : word == "1" ? Level::High : Level::Low;
}

// Reads single values first and then refuses combinations that make no sense. It runs before a
// CliSession exists, so a wrong command line ends with a usage message and the port untouched.
GenerateRequest readRequest(const CliArguments& a) {
    GenerateRequest r;
    r.mode = a.word("--mode", {"single", "bursts", "continuous"});
    r.shape = a.number("--shape", 1, 7);
    r.divisor = a.number("--divisor", 1, 65535);
    r.size = a.number("--size", 0, 65535 * 5);
    r.period = a.number("--period", 1, 1'000'000);
    r.count = a.number("--count", 1, 1'000'000'000);
    r.duration = a.seconds("--duration");
    const char* lines[2] = {"--dtr", "--rts"};
    const char* clocks[2] = {"--dtr-clock", "--rts-clock"};
    for (int i = 0; i < 2; ++i) {
        if (auto w = a.word(lines[i], {"0", "1", "square"})) r.levels[i] = levelOf(*w);
        r.toggleMs[i] = a.number(clocks[i], 1, 1'000'000);
    }
    refuseTogether(a, "--count", "--duration");
    refuseTogether(a, "--pattern", "--preset");
    // A pattern drives both lines, so a fixed level or square wave on either one would compete
    // with it.
    for (const char* line : {"--dtr", "--rts"})
        for (const char* pattern : {"--pattern", "--preset"}) refuseTogether(a, line, pattern);
    // PatternError is turned into UsageError here, so that a mistyped pattern counts as a wrong
    // command line (status 2) and not as a failure at run time (status 1).
    try {
        if (const auto text = a.value("--pattern")) {
            r.pattern = parsePattern(*text);
        } else if (const auto name = a.value("--preset")) {
            const PatternPreset* preset = findPatternPreset(*name);
            if (!preset)
                throw UsageError(withArguments(
                    translate("GenerateCommand", "Нет шаблона «%1» (--preset): есть %2"),
                    {echoedValue(*name), presetNames()}));
            r.pattern = parsePattern(preset->text);
            r.playback = preset->playback;
        }
    } catch (const PatternError& e) {
        throw UsageError(
            withArguments(translate("GenerateCommand", "Шаблон (--pattern): %1"), {e.what()}));
    }
    // Comes after the preset, whose own playback it overrides.
    if (a.has("--repeat")) {
        if (!r.pattern)
            throw UsageError(translate("GenerateCommand",
                                       "Параметр --repeat повторяет шаблон: задайте --pattern"));
        r.playback = Playback::Repeat;
    }
    // True when DTR or RTS would go on changing without an end of its own; the check of --duration
    // below uses it.
    const bool square = r.levels[0] == Level::Square || r.levels[1] == Level::Square ||
                        (r.pattern && r.playback == Playback::Repeat);
    if (!r.mode && !r.levels[0] && !r.levels[1] && !r.pattern)
        throw UsageError(translate(
            "GenerateCommand", "Нечего генерировать: задайте --mode, --dtr, --rts или --pattern"));
    // Comparing an empty optional with a word gives false, so these tests need no separate check
    // that --mode was given.
    if (r.mode == "continuous" && r.count)
        throw UsageError(translate("GenerateCommand",
                                   "Непрерывный режим (--mode continuous) не считает повторы: "
                                   "задайте --duration"));
    if (r.mode == "single" && r.duration)
        throw UsageError(translate("GenerateCommand",
                                   "Однократный режим (--mode single) длится столько, сколько "
                                   "цепочка: задайте --count"));
    // After this check and the one for continuous, a count can remain only with single or bursts,
    // the two modes that count something.
    if (!r.mode && r.count)
        throw UsageError(
            translate("GenerateCommand", "Параметр --count относится к выходу 1: задайте --mode"));
    if (!r.mode && r.duration && !square && !r.pattern)
        throw UsageError(translate("GenerateCommand",
                                   "Уровни DTR и RTS держатся и после выхода: --duration нужен "
                                   "только меандру (square), шаблону или выходу 1"));
    // This refuses a clock next to a pattern too: the levels cannot be given then, so they are not
    // Square.
    for (int i = 0; i < 2; ++i)
        if (r.toggleMs[i] && r.levels[i] != Level::Square)
            throw UsageError(withArguments(
                translate("GenerateCommand", "Параметр %1 задаёт такт меандра: %2 square"),
                {clocks[i], lines[i]}));
    return r;
}

// One run of the generator from the command line.
class GenerateRun {
  public:
    // Failures the engine reports through its callback end in CliSession::fail(), which prints
    // them and ends the loop with status 1.
    GenerateRun(CliSession& session, const GenerateRequest& request)
        : s_(session),
          r_(request),
          port_(*session.hardware().comm),
          engine_(session.state(), session.uart(), port_, view_,
                  [this](const std::exception& f) { s_.fail(withClosingPeriod(f.what())); }),
          player_(session.uart(), view_.patternTimer(),
                  {view_.toggleTimer(HandshakeOutput::Output2),
                   view_.toggleTimer(HandshakeOutput::Output3)},
                  session.clock()) {
        view_.timer(0).setOnTimer([this] { burstTick(); });
        view_.timer(1).setOnTimer([this] { engine_.onSquareWaveTick(HandshakeOutput::Output2); });
        view_.timer(2).setOnTimer([this] { engine_.onSquareWaveTick(HandshakeOutput::Output3); });
        view_.timer(3).setOnTimer([this] { patternTick(); });
        // A pattern's steps are written on its timer's own real-time thread; the end of a
        // pattern played once (or a write that failed) is taken up here.
        view_.timer(3).setOnThreadTimer([this] { player_.onThreadTick(); });
        settle_.setInterval(kSettleMs);
        // The handler runs inside CliSession::run(), so a failure is printed and ends the command
        // instead of passing as an exception through Qt's event loop. The application object has
        // to exist by now; the session creates it.
        QObject::connect(&settle_, &QTimer::timeout, QCoreApplication::instance(),
                         [this] { s_.run([this] { settlePattern(); }); });
    }

    // Sets everything going in a fixed order: frequency, lines, output 1, pattern, time limit. A
    // failure on the way leaves by exception and is reported by the CliSession::run() around this
    // call.
    void start() {
        engine_.onWindowCreated();
        // --shape counts from 1 to 7, the array from 0 to 6.
        if (r_.shape) engine_.selectShape(kAllShapes[static_cast<std::size_t>(*r_.shape - 1)]);
        const long divisor = r_.divisor.value_or(digitsValue(kStartDigits));
        for (int i = 4; i >= 0; --i) view_.digits[static_cast<std::size_t>(i)] = 0;
        long rest = divisor;
        // Fills the digits from the last, lowest one: 1234 gives 0, 1, 2, 3, 4. The largest
        // --divisor, 65535, takes all five places.
        for (int i = 4; i >= 0; --i, rest /= 10)
            view_.digits[static_cast<std::size_t>(i)] = static_cast<int>(rest % 10);
        engine_.onDivisorPicked();
        say(withArguments(translate("GenerateCommand", "Частота: %1\nПериод: %2"),
                          {view_.frequency, view_.period}));

        startLines();
        if (r_.levels[0] || r_.levels[1]) refuseLinesNotSet();
        // Set before output 1 starts, so that an end reported during the start is not overwritten.
        // patternDone_ is still false then, which keeps finishWhenDone() from stopping a run that
        // is only half started.
        output1Done_ = !r_.mode;
        if (r_.mode) startOutput1();
        // The pattern after output 1, whose start writes both lines from their level buttons.
        patternDone_ = !r_.pattern;
        if (r_.pattern) {
            player_.start(*r_.pattern, r_.playback);
            settle_.start();
            // A pattern needs the modem lines as much as --dtr and --rts do, so the same check is
            // made for it.
            refuseLinesNotSet();
            say(withArguments(r_.playback == Playback::Once
                                  ? translate("GenerateCommand", "Шаблон: %1 (%2 мс, однократно)")
                                  : translate("GenerateCommand", "Шаблон: %1 (%2 мс, с повторами)"),
                              {patternText(*r_.pattern), intToText(patternLengthMs(*r_.pattern))}));
        }
        // The time counts from here, with the outputs already started. The longest one accepted, a
        // day, is 86,400,000 ms and fits an int; 2.5 s becomes 2500.
        if (r_.duration)
            QTimer::singleShot(static_cast<int>(*r_.duration * 1000), Qt::PreciseTimer,
                               QCoreApplication::instance(),
                               [this] { s_.run([this] { stop(); }); });
        // CliSession calls this through run(), so a failure while stopping is reported too.
        s_.onInterrupt = [this] { stop(); };
        // Standard output is usually buffered in blocks when it goes to a file or pipe; without
        // the flush these lines could stay unseen for as long as the run lasts.
        std::fflush(stdout);
        finishWhenDone();  // levels only: set, and done
    }

    // Output 1 stopped, the square waves ended low, the levels written as asked.
    void stop() {
        // The time limit, an interrupt and finishWhenDone() can all lead here; the first one does
        // the work. Setting the flag at the start also keeps trainEnded() from starting another
        // train while output 1 is being stopped.
        if (stopped_) return;
        stopped_ = true;
        // "Стоп" discards what is still queued: only for output 1 still running. A single train
        // that ended has been sent whole, whatever the device reports for its queue.
        const bool running = view_.mode != ModeButton::Stop || view_.burstTimer().Enabled();
        view_.mode = ModeButton::Stop;
        if (running) engine_.stopOutput1();
        if (r_.pattern) {
            // The lines stay as the pattern left them.
            settle_.stop();
            player_.stop();
            // Taken from the modem control value, not from the request, so that the closing line
            // tells the levels the pattern ended on.
            view_.high[0] = (s_.state().ModemControl & uart::kMcrDtr) != 0;
            view_.high[1] = (s_.state().ModemControl & uart::kMcrRts) != 0;
        } else {
            // Square compares as not high, which is what ends a square wave low. A line that was
            // not asked for is written low as well.
            for (int i = 0; i < 2; ++i) view_.high[i] = r_.levels[i] == Level::High;
            engine_.setLevel(HandshakeOutput::Output2);
            engine_.setLevel(HandshakeOutput::Output3);
        }
        // Has to come before the session is destroyed, since its destructor reads the flag. A run
        // that fails before this point does not ask for the lines to be kept.
        s_.keepModemLinesAtExit();
        if (r_.mode == "single")
            say(withArguments(translate("GenerateCommand", "Передано цепочек: %1"),
                              {std::to_string(trains_)}));
        if (r_.mode == "bursts")
            say(withArguments(translate("GenerateCommand", "Передано пачек: %1"),
                              {std::to_string(bursts_)}));
        say(withArguments(translate("GenerateCommand", "Выход 1 остановлен; DTR = %1, RTS = %2"),
                          {view_.high[0] ? "1" : "0", view_.high[1] ? "1" : "0"}));
        std::fflush(stdout);
        s_.finish(0);
    }

  private:
    // DTR and RTS asked for but on a device without modem lines (a pseudo-terminal): nothing
    // was set, and saying "DTR = 1" would be untrue. The backend's remark says why.
    void refuseLinesNotSet() {
        // With another backend the cast gives null and the check passes; only the serial driver is
        // asked about missing lines.
        auto* driver = dynamic_cast<SerialDriverBackend*>(&s_.uart().registers());
        if (driver && driver->modemLinesMissing(s_.state().UartBase))
            throw Failure(translate("GenerateCommand",
                                    "DTR и RTS не выставлены: устройство не управляет линиями "
                                    "модема"));
    }

    void startLines() {
        for (int i = 0; i < 2; ++i) {
            // A line not asked for is left alone here, though stop() writes both when there is no
            // pattern.
            if (!r_.levels[i]) continue;
            // The engine reads its settings from the view, so interval and level go there before
            // it is called.
            if (r_.toggleMs[i]) view_.toggleIntervals[i] = intToText(*r_.toggleMs[i]);
            view_.high[i] = *r_.levels[i] == Level::High;
            if (*r_.levels[i] == Level::Square)
                i == 0 ? engine_.startSquareWave(HandshakeOutput::Output2)
                       : engine_.startSquareWave(HandshakeOutput::Output3);
            else
                i == 0 ? engine_.setLevel(HandshakeOutput::Output2)
                       : engine_.setLevel(HandshakeOutput::Output3);
        }
    }

    void startOutput1() {
        if (r_.size) view_.size = intToText(*r_.size);
        if (r_.period) view_.burstPeriod = intToText(*r_.period);
        if (*r_.mode == "single") {
            // Set before the first train starts, so that the end of even a very short one is
            // noticed.
            view_.onStop = [this] { trainEnded(); };
            startTrain();
        } else if (*r_.mode == "bursts") {
            // Kept to compare with the view's text after the start: a difference means the engine
            // lengthened the period to make room for the burst.
            const std::string asked = view_.burstPeriod;
            view_.mode = ModeButton::Bursts;
            engine_.startBursts();
            // The burst's bits at 115.2 bits per ms, as the lengthening reckons it.
            const std::int64_t bits =
                std::int64_t{textToInt(view_.size)} * s_.state().Divisor * s_.state().PeriodBits;
            // Dividing by 115.2 is done in whole numbers as bits * 10 / 1152: 1000 bits give 10000
            // / 1152, about 8.68 ms. The product is taken in 64 bits because a large size times a
            // large divisor exceeds 32.
            say(view_.burstPeriod == asked
                    ? withArguments(translate("GenerateCommand", "Период пачек: %1 мс"),
                                    {view_.burstPeriod})
                    : withArguments(
                          translate("GenerateCommand",
                                    "Период пачек: %1 мс (удлинён: пачка длится %2 мс)"),
                          {view_.burstPeriod, fixed3(bits * 10, 1152, view_.decimalSeparator())}));
            // burstTick() counts a burst when it is handed over, which is too early to stop. The
            // run ends on a port event that arrives once the count is reached; output1Done_ keeps
            // later events from ending it again.
            port_.afterEvent = [this] {
                if (!r_.count || bursts_ < *r_.count || output1Done_) return;
                output1Done_ = true;
                s_.run([this] { finishWhenDone(); });
            };
        } else {
            view_.mode = ModeButton::Continuous;
            engine_.startContinuous();
        }
        say(withArguments(translate("GenerateCommand", "Скорость: %1"), {bitRateText()}));
    }

    void startTrain() {
        view_.mode = ModeButton::Single;
        engine_.startSingleTrain();
    }

    // Called by the view when a single train stops. With --count 3 the first two ends start
    // another train and the third marks output 1 as done; without --count one train is enough. A
    // train that ends during stop() is still counted but starts no other.
    void trainEnded() {
        ++trains_;
        if (stopped_) return;
        if (trains_ < r_.count.value_or(1)) {
            s_.run([this] { startTrain(); });
        } else {
            output1Done_ = true;
            s_.run([this] { finishWhenDone(); });
        }
    }

    // The end of a pattern can be noticed here or in settlePattern(); patternDone_ lets the first
    // of them act and makes the other return.
    void patternTick() {
        player_.onTick();
        if (player_.playing() || patternDone_) return;
        patternDone_ = true;
        finishWhenDone();
    }

    void settlePattern() {
        // The polling stops before the failure is passed on, otherwise the next timeout would call
        // settle() again. The timeout handler's run() reports it.
        try {
            player_.settle();
        } catch (...) {
            settle_.stop();
            throw;
        }
        bool playing = false;
        {
            // The pattern advances on another thread, so its state is read under the instrument
            // lock. The block releases the lock before finishWhenDone(), which may go on to stop
            // the player.
            const std::lock_guard lock(instrumentLock());
            playing = player_.playing();
        }
        if (playing || patternDone_) return;
        settle_.stop();
        patternDone_ = true;
        finishWhenDone();
    }

    // Stops once every part with an end has ended, unless a part without one runs (continuous
    // output 1, endless bursts, a square wave, a repeated pattern): that one runs until
    // --duration or Ctrl-C.
    void finishWhenDone() {
        const bool endless = r_.mode == "continuous" || (r_.mode == "bursts" && !r_.count) ||
                             r_.levels[0] == Level::Square || r_.levels[1] == Level::Square ||
                             (r_.pattern && r_.playback == Playback::Repeat);
        // With --mode single --dtr square, for example, the train's end sets its flag but the
        // square wave keeps the run going. Parts that were not asked for have their flags set from
        // the start.
        if (!endless && output1Done_ && patternDone_) stop();
    }

    void burstTick() {
        if (r_.count && bursts_ >= *r_.count) return;  // the last one is on its way
        // Counted after the call, so a burst whose start throws is not included in the total.
        engine_.onBurstTick();
        ++bursts_;
    }

    std::string bitRateText() {
        const std::uint16_t base = s_.state().UartBase;
        // With the separator of the frequency and period above it.
        const char separator = view_.decimalSeparator();
        // The serial driver may know the rate the device really reached; without such a figure the
        // rate is worked out from the divisor.
        if (auto* driver = dynamic_cast<SerialDriverBackend*>(&s_.uart().registers()))
            if (auto rate = driver->achievedRate(base)) return achievedRateText(*rate, separator);
        return achievedRateText(exactRate(s_.state().Divisor), separator);
    }

    // The order matters: engine_ and player_ are given references to port_ and view_ when they are
    // built, so those two are declared first and destroyed last.
    CliSession& s_;
    GenerateRequest r_;
    CliGeneratorView view_;
    ObservedPort port_;
    GeneratorEngine engine_;
    PatternPlayer player_;
    QTimer settle_;  // while a pattern plays on its timer's thread
    bool stopped_ = false;
    bool output1Done_ = false;
    bool patternDone_ = false;
    long trains_ = 0;
    long bursts_ = 0;
};

}  // namespace

// The request comes first, so that mistakes in it are found before the hardware is opened. The
// session is declared before the run, which refers to it and must be destroyed earlier.
int runGenerate(int& argc, char** argv, const CliArguments& a) {
    const GenerateRequest request = readRequest(a);
    CliSession session(argc, argv, a.backend(), a.port());
    GenerateRun run(session, request);
    session.run([&] { run.start(); });
    // When start() has already failed or finished, as it does for plain levels, exec() returns the
    // status without entering the loop.
    return session.exec();
}

}  // namespace kv
