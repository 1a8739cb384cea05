/*
 * Maps port reads and writes onto simulated registers and logs the accesses. The modem inputs have
 * no thread or timer here: observe compares them with the previous look, and seen turns a
 * difference into change bits, counts and, for the watched UART, an event. Code that switches what
 * drives the inputs therefore calls observe before the switch, to record what was pending, and
 * again after it, to record what the switch itself changed.
 */
#include "core/backends/simulated_uart.h"

#include "core/backends/modem_status_changes.h"
#include "core/translate.h"
#include "core/uart_access.h"

namespace kv {

SimulatedUart::SimulatedUart(const Clock& clock) : clock_(clock) {
    // A register read on the sampling tick allocates nothing.
    log_.reserve(logLimit_);
}

std::string SimulatedUart::description() const {
    for (const Uart& u : uarts_)
        if (u.script || !u.edges.empty())
            return translate("SimulatedUart", "Симуляция (сценарий входов)");
    return plug_ ? translate("SimulatedUart", "Симуляция (заглушка-петля)")
                 : translate("SimulatedUart", "Симуляция (входы не подключены)");
}

SimulatedUart::Uart* SimulatedUart::find(std::uint16_t ioPort, std::uint16_t& offset) {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(ioPort);
    if (!at) return nullptr;
    offset = at->offset;
    return &uarts_[at->uart];
}

const SimulatedUart::Uart* SimulatedUart::findBase(std::uint16_t base) const {
    for (std::size_t i = 0; i < UartPortTable.size(); ++i)
        if (UartPortTable[i] == base) return &uarts_[i];
    return nullptr;
}

std::uint16_t SimulatedUart::baseOf(const Uart& u) const {
    // The index comes from pointer subtraction, so u must be an element of uarts_ itself, never a
    // copy.
    return UartPortTable[static_cast<std::size_t>(&u - uarts_.data())];
}

std::uint8_t SimulatedUart::inputLines(const Uart& u) const {
    const std::uint8_t mcr = u.regs.modemControl();
    std::uint8_t lines = 0;
    if (mcr & uart::kMcrLoop) {
        if (mcr & uart::kMcrDtr) lines |= uart::kMsrDsr;
        if (mcr & uart::kMcrRts) lines |= uart::kMsrCts;
        if (mcr & uart::kMcrOut1) lines |= uart::kMsrRi;
        if (mcr & uart::kMcrOut2) lines |= uart::kMsrDcd;
    } else if (!u.edges.empty()) {
        lines = u.edgeLines;
    } else if (u.script) {
        lines = u.script(clock_.nowNs()) & uart::kMsrInputs;
    } else if (plug_) {
        // With RTS alone set the lines are 0x10 | 0x40 = 0x50, with DTR alone 0x20 | 0x80 = 0xA0.
        if (mcr & uart::kMcrDtr) lines |= uart::kMsrDsr | uart::kMsrDcd;
        if (mcr & uart::kMcrRts) lines |= uart::kMsrCts | uart::kMsrRi;
    }
    return lines;
}

void SimulatedUart::observe(Uart& u) {
    const std::int64_t now = clock_.nowNs();
    // Replays the edges that have come due one by one, each with its own time. With edges raising
    // CTS at 100 and dropping it at 200, a look at 250 records two changes, though CTS is low
    // before and after.
    while (u.nextEdge < u.edges.size() && u.edges[u.nextEdge].timeNs <= now) {
        const InputEdge& e = u.edges[u.nextEdge++];
        u.edgeLines = e.lines & uart::kMsrInputs;
        // In loopback the outside lines are cut off: the edge is consumed and edgeLines follows
        // it, but nothing is recorded, so leaving loopback shows the current level.
        if (!(u.regs.modemControl() & uart::kMcrLoop)) seen(u, e.timeNs, u.edgeLines);
    }
    seen(u, now, inputLines(u));
}

void SimulatedUart::seen(Uart& u, std::int64_t timeNs, std::uint8_t lines) {
    if (lines == u.lastLines) return;
    const std::uint8_t changes = modemStatusChanges(u.lastLines, lines);
    // OR keeps the bits of earlier changes until the next status read. The counts are raised
    // before the event is pushed, because the event carries the totals including this change.
    u.deltas |= changes;
    for (std::size_t i = 0; i < kLineDeltaBits.size(); ++i)
        if (changes & kLineDeltaBits[i]) ++u.counts[i];
    u.lastLines = lines;
    if (watched_ == &u - uarts_.data()) events_.push({timeNs, lines, u.counts, true});
}

void SimulatedUart::observeAll() {
    for (Uart& u : uarts_) observe(u);
}

std::uint8_t SimulatedUart::read(Uart& u, std::uint16_t offset) {
    switch (offset) {
        case uart::kInterruptId: {
            observe(u);
            const std::uint8_t enabled = u.regs.interruptEnable();
            if ((enabled & uart::kIerModemStatus) && u.deltas) return uart::kIirModemStatus;
            if (enabled & uart::kIerThrEmpty) return uart::kIirThrEmpty;
            return uart::kIirNone;
        }
        case uart::kLineStatus:
            return transmitterStatus_ ? transmitterStatus_(baseOf(u)) & uart::kLsrIdle
                                      : uart::kLsrIdle;
        case uart::kModemStatus: {
            observe(u);
            // Levels and change bits share the byte, and the read clears only the change bits. The
            // counts are copied in the same step so that lastChangeCounts matches the status just
            // returned.
            const std::uint8_t status = u.lastLines | u.deltas;
            u.deltas = 0;
            u.countsAtRead = u.counts;
            return status;
        }
        default:
            return u.regs.read(offset);
    }
}

void SimulatedUart::write(Uart& u, std::uint16_t offset, std::uint8_t value) {
    // A change of inputs still pending from before a modem control write is seen first.
    const bool modemControl = offset == uart::kModemControl;
    if (modemControl) observe(u);
    // A data byte is the transmit model's business.
    const UartShadow::WriteEffect effect = u.regs.write(offset, value);
    // Through the plug or loopback the new value moves the inputs at once; looking now gives that
    // change the time of this write instead of the next look's.
    if (modemControl) observe(u);
    if (effect == UartShadow::WriteEffect::LatchClosed && formatListener_)
        formatListener_(baseOf(u), u.regs.divisorLatch(), value);
}

std::uint8_t SimulatedUart::readRegister(std::uint16_t ioPort) {
    std::uint16_t offset = 0;
    Uart* u = find(ioPort, offset);
    // A port outside the simulated UARTs reads as kFloatingBus and a write to it changes no
    // register, yet both go to the log.
    const std::uint8_t value = u ? read(*u, offset) : uart::kFloatingBus;
    logAccess('r', ioPort, value);
    return value;
}

void SimulatedUart::writeRegister(std::uint16_t ioPort, std::uint8_t value) {
    std::uint16_t offset = 0;
    if (Uart* u = find(ioPort, offset)) write(*u, offset, value);
    logAccess('w', ioPort, value);
}

void SimulatedUart::setInputScript(std::uint16_t base, InputScript script) {
    for (std::size_t i = 0; i < UartPortTable.size(); ++i) {
        if (UartPortTable[i] != base) continue;
        observe(uarts_[i]);
        // Edges take precedence over a script in inputLines, so the new script would be ignored if
        // they stayed.
        uarts_[i].edges.clear();
        uarts_[i].script = std::move(script);
        observe(uarts_[i]);
        break;  // the script is moved: one UART has this base
    }
}

void SimulatedUart::setInputEdges(std::uint16_t base, std::uint8_t initial,
                                  std::vector<InputEdge> edges) {
    for (std::size_t i = 0; i < UartPortTable.size(); ++i) {
        if (UartPortTable[i] != base) continue;
        Uart& u = uarts_[i];
        observe(u);
        u.script = nullptr;
        u.edges = std::move(edges);
        // An empty list still means "scripted": the initial lines for ever.
        if (u.edges.empty()) u.edges.push_back({clock_.nowNs(), initial});
        // The position and level must belong to the new list before observe runs: edges whose time
        // has passed are replayed at once, later ones wait.
        u.nextEdge = 0;
        u.edgeLines = initial & uart::kMsrInputs;
        observe(u);
        break;  // the edges are moved: one UART has this base
    }
}

std::optional<LineCounts> SimulatedUart::lastChangeCounts(std::uint16_t base) const {
    const Uart* u = findBase(base);
    if (!u) return std::nullopt;
    return u->countsAtRead;
}

void SimulatedUart::startLineEvents(std::uint16_t base) {
    // With no UART watched, the observe below updates the counts without queuing an event. The
    // first event is then the state at the start, and a base not in the table leaves watching off.
    watched_ = -1;
    for (std::size_t i = 0; i < UartPortTable.size(); ++i) {
        if (UartPortTable[i] != base) continue;
        Uart& u = uarts_[i];
        observe(u);  // what changed before the watch is not an event of it
        watched_ = static_cast<int>(i);
        events_.push({clock_.nowNs(), u.lastLines, u.counts, true});
    }
}

void SimulatedUart::stopLineEvents() {
    if (watched_ >= 0) observe(uarts_[static_cast<std::size_t>(watched_)]);
    watched_ = -1;
}

void SimulatedUart::gatherLineEvents() {
    if (watched_ >= 0) observe(uarts_[static_cast<std::size_t>(watched_)]);
}

std::size_t SimulatedUart::takeLineEvents(std::vector<LineEvent>& out) {
    gatherLineEvents();
    return drainLineEvents(out);
}

LineEventStatus SimulatedUart::lineEventStatus() const {
    LineEventStatus s;
    s.mode = watched_ >= 0 ? LineEventMode::Interrupts : LineEventMode::Off;
    s.delivered = events_.delivered();
    s.overflowed = events_.overflowed();
    s.resolutionNs = 1;
    s.resolutionText = translate("SimulatedUart", "точно: фронты сценария симуляции");
    return s;
}

void SimulatedUart::setInputLines(std::uint16_t base, std::uint8_t lines) {
    setInputScript(base, [lines](std::int64_t) { return lines; });
}

void SimulatedUart::setLoopbackPlug(bool fitted) {
    observeAll();
    plug_ = fitted;
    observeAll();
}

std::uint16_t SimulatedUart::divisor(std::uint16_t base) const {
    const Uart* u = findBase(base);
    return u ? u->regs.divisorLatch() : 0;
}

std::uint8_t SimulatedUart::lineControl(std::uint16_t base) const {
    const Uart* u = findBase(base);
    return u ? u->regs.lineControl() : 0;
}

std::uint8_t SimulatedUart::modemControl(std::uint16_t base) const {
    const Uart* u = findBase(base);
    return u ? u->regs.modemControl() : 0;
}

void SimulatedUart::setAccessLogLimit(std::size_t entries) {
    logLimit_ = entries;
    // Its room is given back or made now: a log that fills its pages as it runs grows the
    // program's memory for minutes.
    std::vector<Access>().swap(log_);
    log_.reserve(entries);
}

void SimulatedUart::logAccess(char op, std::uint16_t port, std::uint8_t value) {
    if (logLimit_ == 0) return;
    // Dropping half at a time makes the costly shift of the vector rare. With a limit of 4 the
    // fifth access removes (4 + 1) / 2 = 2 entries; rounding up lets a limit of 1 work, where 1 /
    // 2 would remove none.
    if (log_.size() >= logLimit_) log_.erase(log_.begin(), log_.begin() + (log_.size() + 1) / 2);
    log_.push_back({op, port, value});
}

}  // namespace kv
