#!/usr/bin/env python3
"""Boots the QEMU guest once and checks what kvillar_vm_guest did to the guest's real UARTs.

Three witnesses for each step of the guest program: its own report line, QEMU's trace of every
UART register access (address, value, and the divisor latch, line control and modem control in
force), and the bytes that reached this side's sockets. Checked:
- ioperm granted in the guest, every capability given up afterwards; auto picks the driver;
- direct backend on COM1..COM4: the exact register sequences of the line format, the level
  writes, the toggles and the status read, at each port's addresses;
- loopback (modem control bit 4): DTR, RTS, OUT1, OUT2 read back as DSR, CTS, RI, DCD and shown
  by the analyzer as inputs 2, 3, 4, 1, through the direct and the driver backend;
- driver backend on /dev/ttyS1..3: divisors 1, 7, 1000, 60000, 65535 and the generator's frames
  reach the UART exactly; each level write or toggle is one write of the modem control register;
- the console (ttyS0, 0x3F8) refused by both backends and by the serial component, untouched;
- output 1 through the generator and the serial component: single trains of five shapes,
  continuous refills, lengthened bursts, each byte at the right divisor and frame, "Стоп"
  releasing the device and leaving outputs 2 and 3 as they were, on both register backends;
- a second run as an ordinary user of the ports' group without capabilities: a single train,
  "Стоп", and another single train through the driver backend;
- from start-up to the last "Стоп" of output 1 (trains, continuous output with a pattern on DTR
  and RTS, bursts), on both register backends, no write of the modem control register moves DTR
  or RTS anywhere the user did not ask for; only the first open at start-up raises them, undone
  at once;
- with direct port access, the kernel's interrupt handler reads the modem status register while
  output 1 transmits (which clears the UART's change bits), so the glitch marks come from the
  driver's change counters; on both register backends the driver is made to keep them (its
  modem status interrupt on).
"""

import argparse
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vm_rig  # noqa: E402

BASES = {1: 0x3F8, 2: 0x2F8, 3: 0x3E8, 4: 0x2E8}


class Checks:
    def __init__(self, report, trace):
        self.report = report
        self.trace = trace
        self.failed = 0
        self.passed = 0

    def expect(self, ok, name, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {name}: {detail}")

    def step(self, name):
        """(fields, accesses of the step to UART registers +0..+6) or None if not reported."""
        if name not in self.report:
            self.expect(False, name, "the guest did not report this step")
            return None, None
        number, fields = self.report[name]
        fields = {k: urllib.parse.unquote(v) for k, v in fields.items()}
        accesses = [a for a in self.trace.get(number, []) if a.reg != "SCR"]
        return fields, accesses


def fmt(accesses):
    return " ".join(f"{a[0]}:{a[1]:#x}={a[2]:#04x}" for a in accesses) or "nothing"


def plain(accesses):
    return [tuple(a[:3]) for a in accesses]


def check_register_sequences(c, backend, port):
    base = BASES[port]
    cases = [
        ("format", [("w", base + 3, 0x80), ("w", base + 1, 0x03), ("w", base + 0, 0xE8),
                    ("w", base + 3, 0x03)]),
        ("levels", [("w", base + 4, 0x08), ("w", base + 4, 0x09), ("w", base + 4, 0x0B)]),
        ("toggles", [("w", base + 4, 0x01), ("w", base + 4, 0x00)]),
    ]
    for what, expected in cases:
        name = f"{what}_{backend}_com{port}"
        _, seen = c.step(name)
        if seen is not None:
            c.expect(plain(seen) == expected, name, f"expected {fmt(expected)}, saw {fmt(seen)}")
    name = f"status_{backend}_com{port}"
    fields, seen = c.step(name)
    if seen is not None:
        c.expect(len(seen) == 1 and seen[0][:2] == ("r", base + 6)
                 and seen[0][2] == int(fields.get("msr", "-1"), 0), name, f"expected one read of {base + 6:#x} returning {fields.get('msr')}, "
                 f"saw {fmt(seen)}")


# Loopback: modem control lines and the status bits, and the analyzer inputs 1..4 they light.
LOOPBACK = {
    "none": (0x00, "0000/BBBB"),
    "dtr": (0x20, "0100/BRBB"),
    "rts": (0x10, "0010/BBRB"),
    "out1": (0x40, "0001/BBBR"),
    "out2": (0x80, "1000/RBBB"),
    "all": (0xF0, "1111/RRRR"),
}


def check_loopback(c, backend, port, lines=LOOPBACK):
    name = f"loopback_{backend}_com{port}"
    fields, seen = c.step(name)
    if fields is None:
        return
    if backend == "direct":
        base = BASES[port]
        stray = [a for a in seen if tuple(a[:2]) not in (("w", base + 4), ("r", base + 6))]
        c.expect(not stray, f"{name} addresses", f"accesses besides {base + 4:#x}/{base + 6:#x}: "
                 f"{fmt(stray)}")
    for line, (msr, inputs) in lines.items():
        got = int(fields.get(f"msr_{line}", "-1"), 0) & 0xF0
        c.expect(got == msr, f"{name} {line}", f"status {got:#04x}, expected {msr:#04x}")
        c.expect(fields.get(f"in_{line}") == inputs, f"{name} {line} inputs",
                 f"analyzer showed {fields.get(f'in_{line}')}, expected {inputs}")


def check_acquire(c):
    fields, _ = c.step("acquire")
    if fields is None:
        return
    c.expect(fields.get("granted") == "1", "acquire", "ioperm was not granted in the guest")
    for cap in ("cap_eff", "cap_prm"):
        c.expect(int(fields.get(cap, "1"), 16) == 0, f"acquire {cap}",
                 f"capabilities kept after the ports were granted: {fields.get(cap)}")


def check_backend_choice(c):
    for option, kind in (("auto", "driver"), ("direct", "direct"), ("driver", "driver")):
        fields, _ = c.step(f"backend_{option}")
        if fields is not None:
            c.expect(fields.get("kind") == kind and fields.get("notice") == "-",
                     f"backend_{option}", f"expected the {kind} backend, got {fields}")


def check_console_refused(c, backend, where):
    name = f"console_{backend}"
    fields, seen = c.step(name)
    if fields is None:
        return
    refusal = f"Порт COM1 ({where}) — системная консоль; работа с ним запрещена"
    for op in ("status", "levels", "toggle", "format"):
        c.expect(fields.get(op) == refusal, f"{name} {op}",
                 f"expected the refusal, got {fields.get(op)!r}")
    touched = [a for a in seen if _base(a.addr) == BASES[1]]
    c.expect(not touched, f"{name} registers", f"the console's UART was accessed: {fmt(touched)}")


def check_console_comm_refused(c):
    fields, seen = c.step("console_comm")
    if fields is None:
        return
    c.expect(fields.get("is_open") == "0" and "/dev/ttyS0" in fields.get("open", ""),
             "console_comm", f"the serial component opened the console: {fields}")
    touched = [a for a in seen if _base(a.addr) == BASES[1]]
    c.expect(not touched, "console_comm registers", f"the console's UART was accessed: "
             f"{fmt(touched)}")


DRIVER_FORMATS = [(1000, 0x03), (60000, 0x1F), (7, 0x2F), (1, 0x01), (65535, 0x03)]


def check_driver_formats(c, port):
    base = BASES[port]
    for divisor, lcr in DRIVER_FORMATS:
        name = f"format_driver_com{port}_{divisor}"
        fields, seen = c.step(name)
        if fields is None:
            continue
        c.expect("failure" not in fields, name, f"failed: {fields.get('failure')}")
        mine = [a for a in seen if _base(a.addr) == base]
        end = (mine[-1].divisor, frame(mine[-1].lcr)) if mine else None
        c.expect(end == (divisor, frame(lcr)), name,
                 f"the UART was left at (divisor, line control) {end}, expected "
                 f"{(divisor, lcr)}: {fmt(mine)}")


# Operations on the modem control through the driver: (name, DTR and RTS afterwards).
MCR_OPERATIONS = [("levels_11", 0x03), ("levels_00", 0x00), ("levels_10", 0x01),
                  ("levels_01", 0x02), ("toggle_dtr", 0x03), ("toggle_rts", 0x01)]


def check_one_change_per_operation(c, port):
    """Each level write or toggle reaches the UART as one write of its modem control register,
    with the driver's OUT2 kept: the lines never pass through a state nobody asked for."""
    base = BASES[port]
    for op, lines in MCR_OPERATIONS:
        name = f"mcr_driver_com{port}_{op}"
        fields, seen = c.step(name)
        if fields is None:
            continue
        c.expect("failure" not in fields, name, f"failed: {fields.get('failure')}")
        writes = [a for a in seen if a.op == "w" and a.addr == base + 4]
        c.expect(len(writes) == 1 and writes[0].value & 0x1B == 0x08 | lines, name,
                 f"expected one write of {base + 4:#x} with DTR/RTS {lines:#04x} and OUT2, saw "
                 f"{fmt(writes)}")


# Single trains: (name in the guest, bytes, line control, divisor).
TRAINS = [
    ("meander", bytes([0x55] * 9 + [0xD5]), 0x03, 1000),
    ("q3", bytes([0xDB, 0xDB, 0xFB]), 0x1F, 1000),
    ("q4", bytes([0x77, 0xF7]), 0x2F, 500),
    ("q3of4", bytes([0x04, 0x3C]), 0x01, 1),
    ("q6", bytes([0xDF, 0xFF]), 0x2F, 6000),
]


def sent_bytes(accesses, base):
    return bytes(a.value for a in accesses if a.op == "w" and a.reg == "THR"
                 and _base(a.addr) == base)


def _base(addr):
    return addr & ~7


def frame(lcr):
    """The frame a line control value gives: without parity (bit 3) the parity type bits 4 and 5
    do not reach the line (Linux's driver sets bit 4 whenever odd parity is not asked for)."""
    return lcr & 0x3F if lcr & 0x08 else lcr & 0x0F


def check_frames(c, name, accesses, base, lcr, divisor):
    """Every byte of the step left the UART at the divisor and in the frame asked for, with DTR
    and RTS low (outputs 2 and 3 at "0") and OUT2 up."""
    frames = {(a.divisor, frame(a.lcr), a.mcr & 0x0B) for a in accesses
              if a.op == "w" and a.reg == "THR" and _base(a.addr) == base}
    c.expect(frames == {(divisor, frame(lcr), 0x08)}, f"{name} frame",
             f"bytes left at (divisor, line control, modem control) {sorted(frames)}, expected "
             f"{[(divisor, lcr, 0x08)]}")


def check_stop(c, backend, port):
    name = f"stop_{backend}_com{port}"
    fields, seen = c.step(name)
    if fields is None:
        return
    c.expect(fields.get("open_after_stop") == "0", name, "the port is still open after Стоп")
    c.expect(fields.get("failures") == "-", name, f"failures: {fields.get('failures')}")
    # Outputs 2 and 3 were at "1": "Стоп" leaves DTR and RTS (and OUT2) as they were, and the
    # modem control register never holds anything else meanwhile.
    before = int(fields.get("mcr_before", "-1"), 0)
    after = int(fields.get("mcr_after", "-1"), 0)
    c.expect(before & 0x0B == 0x0B and after == before, f"{name} outputs",
             f"modem control {before:#04x} before Стоп, {after:#04x} after")
    base = BASES[port]
    changed = [a for a in seen if a.op == "w" and a.addr == base + 4 and a.value != before]
    c.expect(not changed, f"{name} outputs held", f"modem control written meanwhile: {fmt(changed)}")
    fields, _ = c.step(f"reopen_{backend}_com{port}")
    if fields is not None:
        c.expect(fields.get("outcome") == "opened", f"reopen_{backend}_com{port}",
                 f"another component could not open the port after Стоп: {fields.get('outcome')}")


def check_single_train(c, name, train):
    """A single train on COM2: the string asked for went out whole, at its divisor and frame, and
    its transmit-empty event showed "Стоп" down with the port left open."""
    _, data, lcr, divisor = train
    base = BASES[2]
    fields, seen = c.step(name)
    if fields is None:
        return
    c.expect("failure" not in fields, name, f"failed: {fields.get('failure')}")
    c.expect(fields.get("tx") == data.hex().upper(), name,
             f"TxString {fields.get('tx')}, expected {data.hex().upper()}")
    c.expect(fields.get("stop_shown") == "1" and fields.get("events") == "1"
             and fields.get("open") == "1", f"{name} end",
             f"after transmit-empty: {fields}")
    c.expect(sent_bytes(seen, base) == data, f"{name} bytes",
             f"the UART sent {sent_bytes(seen, base).hex()}, expected {data.hex()}")
    check_frames(c, name, seen, base, lcr, divisor)


def check_single_trains(c, backend):
    for train in TRAINS:
        check_single_train(c, f"single_{backend}_{train[0]}", train)
    check_stop(c, backend, 2)


def check_user_trains(c):
    """As a user of the serial ports' group without capabilities, on the driver backend: a single
    train, "Стоп", and another single train both go out (the socket check sees them arrive)."""
    fields, _ = c.step("user")
    if fields is None:
        return
    c.expect(fields.get("uid") not in (None, "0") and fields.get("euid") == fields.get("uid"),
             "user", f"the second run is not an ordinary user: {fields}")
    for cap in ("cap_eff", "cap_prm"):
        c.expect(int(fields.get(cap, "1"), 16) == 0, f"user {cap}",
                 f"the user run has capabilities: {fields.get(cap)}")
    for which in ("first", "second"):
        check_single_train(c, f"again_user_{which}", TRAINS[0])
    check_stop(c, "user", 2)


def check_untouched_driver_start(c):
    """Output 1 on a driver backend that has not opened COM2 yet: the serial component's open
    is exclusive, so the register backend must already hold the device by then."""
    fields, seen = c.step("single_untouched")
    if fields is None:
        return
    c.expect("failure" not in fields and fields.get("stop_shown") == "1", "single_untouched",
             f"the train did not go out: {fields}")
    train, data, lcr, divisor = TRAINS[0]
    c.expect(sent_bytes(seen, BASES[2]) == data, "single_untouched bytes",
             f"the UART sent {sent_bytes(seen, BASES[2]).hex()}, expected {data.hex()}")
    check_frames(c, "single_untouched", seen, BASES[2], lcr, divisor)


def check_continuous(c, backend):
    name = f"continuous_{backend}"
    fields, seen = c.step(name)
    if fields is None:
        return
    sends = int(fields.get("sends", "0"))
    c.expect(fields.get("tx_size") == "220" and sends >= 3
             and int(fields.get("events", "0")) >= 2, name,
             f"expected 220-byte refills after each transmit-empty event: {fields}")
    sent = sent_bytes(seen, BASES[3])
    c.expect(set(sent) == {0x55} and 220 * (sends - 1) <= len(sent) <= 220 * sends,
             f"{name} bytes", f"{len(sent)} bytes {set(sent)} for {sends} refills")
    check_frames(c, name, seen, BASES[3], 0x03, 12)
    check_stop(c, backend, 3)


def check_bursts(c, backend):
    name = f"bursts_{backend}"
    fields, seen = c.step(name)
    if fields is None:
        return
    burst = TRAINS[0][1]
    c.expect(fields.get("period") == "852", name,
             f"burst period {fields.get('period')}, expected lengthened to 852")
    c.expect(fields.get("sends_at_click") == "0", name, "the click itself sent a burst")
    sends = int(fields.get("sends", "0"))
    sent = sent_bytes(seen, BASES[4])
    c.expect(sends >= 2 and sent == burst * sends, f"{name} bytes",
             f"{sends} bursts, the UART sent {sent.hex()}")
    check_frames(c, name, seen, BASES[4], 0x03, 1000)
    check_stop(c, backend, 4)


def check_edges(c, port):
    """DTR toggled in loopback at known times, the 1 ms sampler and the line event watcher of
    the driver backend timing them. Prints the figures on one line. QEMU's 16550 computes the
    status register from the modem control register in loopback and sets no change bits there,
    so no modem status interrupt comes and TIOCMIWAIT does not wake: the watcher reports only
    the levels at its start, and the edge error is "none"; the sampler's error is measured."""
    name = f"edges_driver_com{port}"
    f, _ = c.step(name)
    if f is None:
        return
    c.expect("failure" not in f, f"{name}: no failure", f.get("failure", ""))
    if "failure" in f:
        return
    print(f"edge_error p50_us={f['edge_p50_us']} p99_us={f['edge_p99_us']} "
          f"sampler_p99_us={f['sampler_p99_us']} (sampler_p50_us={f['sampler_p50_us']}, "
          f"toggles={f['toggles']}, events={f['events']}, watcher {f['mode']}, "
          f"resolution_us={f['resolution_us']})")
    c.expect(f["toggles"] == "40", f"{name}: toggles", f["toggles"])
    c.expect(f["sampled"] == f["toggles"], f"{name}: the sampler saw every toggle",
             f"{f['sampled']} of {f['toggles']}")
    late = int(f["sampler_p50_us"])
    c.expect(0 <= late <= 1500, f"{name}: the sampler sees a toggle within about a clock",
             f"p50 {late} us")
    c.expect(f["mode"] == "interrupts", f"{name}: the 8250 driver can wait for changes",
             f["mode"])
    events = int(f["events"])
    # Either none at all (QEMU in loopback) or one per toggle; never a partial, silent loss.
    c.expect(events in (0, int(f["toggles"])), f"{name}: events", f"{events}")


PULSE_STEPS = ["startup", "levels", "train1", "stop1", "train2", "continuous", "pattern", "stop2",
               "bursts", "stop3"]


def _lines(text):
    """DTR and RTS as the modem control register holds them (bits 0 and 1) from "DR" digits."""
    return int(text[0]) | int(text[1]) << 1


def _lines_text(value):
    return f"{value & 1}{value >> 1 & 1}"


def check_no_unasked_line_changes(c, backend):
    """Every write of COM2's modem control register in each step, by the kernel or by the
    instrument, holds DTR and RTS at the levels the user had before the step or asked for in it,
    in the order asked (OUT1 and OUT2 aside). At start-up the device's open raises both (the
    kernel does that on each open of a tty): the writes after it may repeat the raised lines only
    until the next level is written, once."""
    mcr = BASES[2] + 4
    for name in PULSE_STEPS:
        step = f"pulse_{backend}_{name}"
        fields, seen = c.step(step)
        if fields is None:
            continue
        c.expect("failure" not in fields, step, f"failed: {fields.get('failure')}")
        asked = [_lines(t) for t in fields.get("asked", "00").split(",")]
        writes = [a.value & 3 for a in seen if a.op == "w" and a.addr == mcr]
        shown = " ".join(_lines_text(w) for w in writes) or "none"
        if name == "startup":
            # The lines are low before; one raise by the open, then low again for good.
            raised = [i for i, w in enumerate(writes) if w == 3]
            ok = all(w in (0, 3) for w in writes) and (
                not raised or raised == list(range(raised[0], raised[-1] + 1))
                and raised[-1] + 1 < len(writes))
        else:
            at, ok = 0, True
            for w in writes:
                if w == asked[at]:
                    continue
                if w in asked[at + 1:]:
                    at = asked.index(w, at + 1)
                else:
                    ok = False
        c.expect(ok, f"{step} lines", f"DTR/RTS written {shown}, the user asked for "
                 f"{fields.get('asked')}")
        after = int(fields.get("mcr_after", "-1"), 0)
        c.expect(after >= 0 and after & 3 == asked[-1], f"{step} left",
                 f"DTR/RTS {_lines_text(after)} after the step, asked {fields.get('asked')}")


def _counting_from(c, backend):
    """The steps on COM2 in which the driver turned its modem status interrupt on (IER bit 3),
    without which an 8250 driver counts no change of the inputs."""
    ier = BASES[2] + 1
    return [s for s in PULSE_STEPS if any(
        a.op == "w" and a.addr == ier and a.value & 0x08
        for a in c.step(f"pulse_{backend}_{s}")[1] or [])]


def check_glitch_source(c):
    """Direct port access while output 1 transmits: the kernel's interrupt handler reads the
    modem status register (base + 6) on its transmit interrupts, and a read clears the UART's
    change bits, so a change between two samples may never reach the sampler's read. QEMU's
    16550 sets no change bits in loopback and its sockets have no modem lines, so the loss
    itself cannot be shown here; the reads can. The glitch marks then come from the driver's
    change counters, which count only while its modem status interrupt is on (IER bit 3)."""
    fields, seen = c.step("pulse_direct_continuous")
    if fields is None:
        return
    msr = BASES[2] + 6
    kernel_reads = sum(1 for a in seen if a.op == "r" and a.addr == msr)
    c.expect(kernel_reads > 0, "direct transmit: the kernel reads the modem status",
             f"no read of {msr:#x} while output 1 transmitted: {fmt(seen[:40])}")
    for backend in ("direct", "driver"):
        counting = _counting_from(c, backend)
        c.expect(counting, f"{backend}: the driver counts the input changes",
                 "no interrupt enable write with the modem status interrupt (0x08)")
    fields, _ = c.step("glitch_source_direct")
    if fields is not None:
        c.expect(fields.get("counts") == "1" and fields.get("note", "-") != "-",
                 "glitch_source_direct", f"status reads without the driver's counters: {fields}")
        print(f"direct_transmit kernel_msr_reads={kernel_reads} "
              f"counting_from={_counting_from(c, 'direct')[:1]} "
              f"counts={fields.get('counts')} note={fields.get('note')!r}")
    fields, _ = c.step("glitch_source_driver")
    if fields is not None:
        c.expect(fields.get("note") == "-", "glitch_source_driver",
                 f"the driver backend's own reads carry a note: {fields.get('note')}")


def check_sockets(c, sockets, sent_on):
    """What the guest's UARTs sent is what reached this side's sockets, byte for byte."""
    for port in (2, 3, 4):
        c.expect(sockets[port] == sent_on[port], f"COM{port} socket",
                 f"received {sockets[port][:64].hex()}... ({len(sockets[port])} bytes), the UART "
                 f"sent {sent_on[port][:64].hex()}... ({len(sent_on[port])} bytes)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--guest", required=True)
    vm_rig.add_rig_arguments(ap, timeout=180)
    args = ap.parse_args()

    qemu, busybox, status = vm_rig.find_tools()
    if status:
        return status

    os.makedirs(args.work_dir, exist_ok=True)
    try:
        kernel = vm_rig.fetch_kernel(args.cache_dir)
        initrd = os.path.join(args.work_dir, "initramfs.cpio")
        vm_rig.build_initramfs(initrd, args.guest, busybox, guest_timeout=int(args.timeout / 2))
        result = vm_rig.boot(qemu, kernel, initrd, args.work_dir, args.timeout)
    except vm_rig.RigError as e:
        print(f"FAIL: the rig could not run: {e}")
        return 1
    print(f"guest booted and ran in {result.seconds:.1f} s (kernel {os.path.basename(kernel)})")
    if result.timed_out:
        print(f"FAIL: the guest did not power off within {args.timeout:.0f} s")
    for run in ("exit", "user_exit"):
        if f"KVGUEST {run}=0" not in result.console:
            print(f"FAIL: the guest program did not finish cleanly ({run}); its console:")
            print(result.console[-4000:])
            return 1

    trace = vm_rig.read_trace(result.trace_path)
    c = Checks(vm_rig.read_report(result.console), trace)
    check_acquire(c)
    check_backend_choice(c)
    for port in (2, 3, 4):
        check_register_sequences(c, "direct", port)
        check_loopback(c, "direct", port)
    check_console_refused(c, "direct", "0x3F8")
    check_register_sequences(c, "unguarded", 1)
    for port in (2, 3, 4):
        check_driver_formats(c, port)
        check_loopback(c, "driver", port)
    check_one_change_per_operation(c, 2)
    check_edges(c, 3)
    check_console_refused(c, "driver", "/dev/ttyS0")
    check_console_comm_refused(c)
    check_single_trains(c, "direct")
    check_untouched_driver_start(c)
    check_single_trains(c, "driver")
    check_continuous(c, "driver")
    check_bursts(c, "direct")
    check_user_trains(c)
    for backend in ("direct", "driver"):
        check_no_unasked_line_changes(c, backend)
    check_glitch_source(c)
    all_accesses = [a for step in sorted(trace) for a in trace[step]]
    check_sockets(c, result.sockets,
                  {port: sent_bytes(all_accesses, BASES[port]) for port in (2, 3, 4)})

    print(f"{c.passed} checks passed, {c.failed} failed")
    return 1 if c.failed or result.timed_out else 0


if __name__ == "__main__":
    sys.exit(main())
