/*
 * Takes one generator through a fixed session on COM2 and reports the levels asked for beside the
 * modem control register after each action. The run starts by building hardware, generator and
 * pattern player, and the later steps reuse them with whatever levels, shape and output the
 * earlier ones left. The order of the steps is therefore part of the check: each "asked" text
 * begins with the level at which the previous one ended.
 */
#include "tests/vm/guest/line_pulse_checks.h"

#include <sys/io.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/backend_arguments.h"
#include "app/hardware.h"
#include "core/backends/backend_options.h"
#include "core/clock.h"
#include "generator/engine/pattern/pattern_player.h"
#include "tests/vm/guest/guest_generator.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

namespace {

constexpr int kPort = 2;
const std::uint16_t kModemControlPort = UartPortTable[kPort - 1] + uart::kModemControl;

// The pattern played while output 1 runs, and the levels it asks for, in order.
const Pattern kPattern = {{true, true, 20}, {false, false, 20}, {false, true, 20}};
// Must follow kPattern, DTR digit first: {true, true}, {false, false}, {false, true} give 11, 00,
// 01. The steps after the pattern expect its last level, 01, to stay.
const char* const kPatternLevels = "11,00,01";

class PulseRun {
  public:
    PulseRun(const char* backend, const DirectIoAccess& access)
        : backend_(backend), access_(access) {}

    ~PulseRun() {
        // The player works on the generator's uart and timers, so it goes first; the generator in
        // turn uses registers and the serial component owned by hw_, which goes last.
        player_.reset();
        generator_.reset();
    }

    void run() {
        // Both lines low before the instrument starts: start-up has one level to keep.
        outb(uart::kMcrOut2, kModemControlPort);
        step("startup", "00", [&] {
            // Static because the hardware and the player made with it outlive this lambda.
            static const SteadyClock clock;
            BackendOptions options;
            options.backend = backendKindNamed(backend_);
            hw_ = makeHardware(options, clock, &access_);
            generator_ = std::make_unique<Generator>(kPort, *hw_->backend.registers, *hw_->comm,
                                                     hw_->devices);
            Generator& g = *generator_;
            // The tick uses player_, which is made only on the next line. That is in order because
            // the timer is not started here and no events are processed in between.
            pacing_ = std::make_unique<QtTimer>([this] { player_->onTick(); });
            player_ = std::make_unique<PatternPlayer>(
                g.uart, *pacing_, HandshakeToggleTimers{g.view.unused, g.view.unused}, clock);
            g.view.patternHeld = [this] { return player_->heldStep(); };
        });
        // Without a generator the steps below would dereference null; the start-up step has
        // already reported why.
        if (!generator_) return;
        Generator& g = *generator_;
        step("levels", "00,10", [&] { g.setOutputs(true, false); });
        step("train1", "10", [&] { train(); });
        step("stop1", "10", [&] { stop(); });
        step("train2", "10", [&] { train(); });
        // Divisor digits run from the highest place down: 00012 is 12, and 115200 / 12 = 9600
        // bit/s. Output is not stopped at the end of this step, so the pattern plays over it until
        // stop2.
        step("continuous", "10", [&] {
            // 9600 bit/s: a refill of 220 bytes lasts 229 ms on the line.
            g.view.digits = {0, 0, 0, 1, 2};
            g.view.mode = ModeButton::Continuous;
            const int events = g.counting.events;
            g.engine.startContinuous();
            if (!Generator::runUntil([&] { return g.counting.events > events; }, 5000))
                failure_ += "no transmit-empty event;";
        });
        step("pattern", std::string("10,") + kPatternLevels, [&] {
            player_->start(kPattern, Playback::Once);
            if (!Generator::runUntil([&] { return player_->ended(); }, 5000))
                failure_ += "the pattern did not end;";
        });
        step("stop2", "01", [&] { stop(); });
        // No shape is selected here, so the square wave of train() still applies: 49 periods of
        // two bits are 98 bits, at 115200 / 10 = 11520 bit/s about 8.5 ms.
        step("bursts", "01", [&] {
            g.view.digits = {0, 0, 0, 1, 0};  // 49 periods last 8.5 ms
            g.view.size = "49";
            g.view.burstPeriod = "50";
            g.view.mode = ModeButton::Bursts;
            const int sends = g.counting.sends;
            g.engine.startBursts();
            if (!Generator::runUntil([&] { return g.counting.sends >= sends + 2; }, 5000))
                failure_ += "fewer than two bursts;";
        });
        step("stop3", "01", [&] { stop(); });
        glitchSource();
    }

  private:
    // One user action as a step: what it asked for, and the modem control after it.
    void step(const char* name, const std::string& asked, const std::function<void()>& action) {
        Step step(std::string("pulse_") + backend_ + "_" + name);
        failure_.clear();
        try {
            action();
        } catch (const std::exception& e) {
            failure_ += e.what();
        }
        // Errors the engine reported through its callback join those of the action. They are
        // cleared below, or the next step would report them again.
        if (generator_) failure_ += generator_->failures;
        step.put("asked", asked);
        step.putHex("mcr_after", inb(kModemControlPort));
        if (!failure_.empty()) step.put("failure", failure_);
        if (generator_) generator_->failures.clear();
    }

    void train() {
        // A start that threw also returns false, so its text is then followed by this one.
        if (!runSingleTrain(*generator_, kTrains[0], failure_)) failure_ += "no end of train;";
    }

    void stop() {
        generator_->view.mode = ModeButton::Stop;
        generator_->engine.stopOutput1();
        if (generator_->comm->isOpen()) failure_ += "open after Стоп;";
    }

    // The analyzer's status reads on the instrument: whether they come with the driver's change
    // counters, and what the sweep's resolution says of them.
    void glitchSource() {
        // Has its own Step and try, since it asks for no levels. The reads come before the
        // questions about them.
        Step step(std::string("glitch_source_") + backend_);
        Generator& g = *generator_;
        try {
            g.uart.readModemStatus();
            g.uart.readModemStatus();
            const UartRegisters& registers = *hw_->backend.registers;
            step.put("counts", registers.lastChangeCounts(g.state.UartBase) ? 1 : 0);
            const std::string note = registers.glitchSourceNote(g.state.UartBase);
            step.put("note", note.empty() ? "-" : note);
        } catch (const std::exception& e) {
            step.put("failure", e.what());
        }
    }

    const char* backend_;
    const DirectIoAccess& access_;
    std::unique_ptr<Hardware> hw_;
    std::unique_ptr<Generator> generator_;
    std::unique_ptr<QtTimer> pacing_;
    std::unique_ptr<PatternPlayer> player_;
    std::string failure_;
};

}  // namespace

void checkNoUnaskedLineChanges(const char* backend, const DirectIoAccess& access) {
    // The temporary is destroyed at the end of this statement, so the instrument is gone before a
    // caller starts the next backend on the same port.
    PulseRun(backend, access).run();
}

}  // namespace kv::vm
