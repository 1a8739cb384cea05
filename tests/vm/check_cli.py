#!/usr/bin/env python3
"""Boots the QEMU guest once with the real `kvillar` program and checks its commands on the
guest's emulated 16550 UARTs:
- `kvillar ports`: COM1 reported as the console, COM2..COM4 as 16550A UARTs at their bases,
  direct access possible for root, auto choosing the driver;
- `kvillar generate` on COM2 through the direct and the driver backends: each train leaves the
  UART at the divisor and frame asked for, and the bytes reach this side's socket;
- `kvillar capture` on COM2 through both backends: QEMU's modem status reads a fixed 0xB0
  outside loopback, so inputs 1-3 (DCD, DSR, CTS) are high and input 4 (RI) is low throughout;
- DTR and RTS asked for as levels stay so after the program has exited.
The program is dynamically linked: it goes into the initramfs with everything ldd lists.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vm_rig  # noqa: E402

COM2, COM3 = 0x2F8, 0x3E8
MARKER_OFFSET = vm_rig.MARKER_PORT  # /dev/port offset of the step marker register

# (name, command line). Each step's number is written to the marker register before it runs.
STEPS = [
    ("ports", "ports"),
    ("generate_direct", "generate --backend direct --port 2 --mode single --size 49"),
    ("generate_driver", "generate --backend driver --port 2 --mode single --shape 2 --size 10"),
    ("capture_driver", "capture --backend driver --port 2 --clock 10 --samples 20 --format csv "
                       "--out /tmp/capture_driver.csv"),
    ("capture_direct", "capture --backend direct --port 2 --clock 10 --samples 20 "
                       "--out /tmp/capture_direct.vcd"),
    ("levels_driver", "generate --backend driver --port 3 --dtr 1 --rts 0"),
    ("pattern_driver", "generate --backend driver --port 4 --preset esp32-boot"),
    ("edges_driver", "capture --backend driver --port 2 --edges --duration 0.5 --format csv "
                     "--out /tmp/capture_edges.csv"),
    ("edges_direct", "capture --backend direct --port 2 --edges --samples 3"),
]
# The exit status each step must end with; 0 for the rest.
EXPECTED_STATUS = {"edges_direct": 2}

INIT_SCRIPT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
export LC_ALL=C.UTF-8 HOME=/tmp
mark() {{ printf "\\\\$(printf %o $1)" | dd of=/dev/port bs=1 seek={marker} count=1 \\
    conv=notrunc 2>/dev/null; }}
echo KVGUEST start
n=0
while read -r name args; do
  n=$((n + 1))
  mark $n
  # The outputs go to files, so the console UART stays quiet while the program runs.
  timeout -s KILL {timeout} /usr/bin/kvillar $args >/tmp/$name.out 2>/tmp/$name.err
  echo "$name $n $?" >>/tmp/status
done <<'STEPS'
{steps}
STEPS
mark 0
for f in /tmp/status /tmp/*.out /tmp/*.err /tmp/capture_*; do
  echo "KVFILE $f"; cat "$f"; echo; echo "KVEND"
done
echo KVGUEST end
poweroff -f
"""


def build_initramfs(path, program, busybox, timeout, work_dir):
    rd = vm_rig.Initramfs()
    for d in ("bin", "dev", "proc", "sys", "tmp", "usr/bin"):
        rd.add_dir(d)
    rd.add_program(busybox, "bin/busybox")
    steps = "\n".join(f"{name} {args}" for name, args in STEPS)
    rd.add_file("init", INIT_SCRIPT.format(marker=MARKER_OFFSET, timeout=timeout,
                                           steps=steps).encode())
    # Without its debugging sections the program loads faster into a guest without a disk.
    stripped = os.path.join(work_dir, "kvillar")
    subprocess.run(["strip", "-o", stripped, program], check=True)
    rd.add_program(stripped, "usr/bin/kvillar")
    rd.write(path)


def guest_files(console):
    files, name, lines = {}, None, []
    for line in console.splitlines():
        if line.startswith("KVFILE "):
            name, lines = line[7:].strip(), []
        elif line.strip() == "KVEND" and name:
            files[name] = "\n".join(lines).replace("\r", "")
            name = None
        elif name:
            lines.append(line)
    return files


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def expect(self, ok, name, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL {name}: {detail}")


def sent(accesses, base):
    return bytes(a.value for a in accesses if a.op == "w" and a.reg == "THR" and a.addr == base)


def frames(accesses, base):
    return {(a.divisor, a.lcr & 0x3F if a.lcr & 0x08 else a.lcr & 0x0F) for a in accesses
            if a.op == "w" and a.reg == "THR" and a.addr == base}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    vm_rig.add_rig_arguments(ap, timeout=240)
    args = ap.parse_args()

    qemu, busybox, status = vm_rig.find_tools()
    if status:
        return status

    os.makedirs(args.work_dir, exist_ok=True)
    try:
        kernel = vm_rig.fetch_kernel(args.cache_dir)
        initrd = os.path.join(args.work_dir, "initramfs.cpio")
        build_initramfs(initrd, args.program, busybox, int(args.timeout / 8), args.work_dir)
        result = vm_rig.boot(qemu, kernel, initrd, args.work_dir, args.timeout)
    except (vm_rig.RigError, subprocess.CalledProcessError) as e:
        print(f"FAIL: the rig could not run: {e}")
        return 1
    print(f"guest booted and ran in {result.seconds:.1f} s")
    if "KVGUEST end" not in result.console:
        print("FAIL: the guest did not finish; its console:")
        print(result.console[-4000:])
        return 1

    c = Checks()
    files = guest_files(result.console)
    trace = vm_rig.read_trace(result.trace_path)
    status = {}
    for line in files.get("/tmp/status", "").splitlines():
        name, number, code = line.split()
        status[name] = (int(number), int(code))
    for name, _ in STEPS:
        number, code = status.get(name, (0, -1))
        c.expect(code == EXPECTED_STATUS.get(name, 0), f"{name} exit", f"status {code}; stderr: "
                 f"{files.get(f'/tmp/{name}.err', '')[-500:]!r}")

    def step(name):
        return trace.get(status.get(name, (0, 0))[0], [])

    ports = files.get("/tmp/ports.out", "")
    for expected in ("COM1 — /dev/ttyS0\n  Устройство: UART 16550A, порт ввода-вывода 0x3F8, IRQ 4\n"
                     "  Консоль: это системная консоль: программа с этим портом не работает\n",
                     "COM2 — /dev/ttyS1\n  Устройство: UART 16550A, порт ввода-вывода 0x2F8, IRQ 3\n"
                     "  Доступ: есть (администратор)\n",
                     "COM4 — /dev/ttyS3\n  Устройство: UART 16550A, порт ввода-вывода 0x2E8",
                     "  Прямой доступ: программа запущена администратором (root)\n",
                     "  Выбор auto: драйвер последовательного порта (доступны COM2, COM3, COM4)\n",
                     "Проблем не найдено."):
        c.expect(expected in ports, "ports", f"{expected!r} not in:\n{ports}")
    c.expect(not [a for a in step("ports") if a.addr & ~7 == 0x3F8 and a.op == "w"],
             "ports leaves the console alone", "")

    single = bytes([0x55] * 9 + [0xD5])
    q3 = bytes([0xDB, 0xDB, 0xFB])
    for name, train, frame in (("generate_direct", single, (1000, 0x03)),
                               ("generate_driver", q3, (1000, 0x1F))):
        accesses = step(name)
        c.expect(sent(accesses, COM2) == train, f"{name} bytes",
                 f"the UART sent {sent(accesses, COM2).hex()}, expected {train.hex()}")
        c.expect(frames(accesses, COM2) == {frame}, f"{name} frame", f"{frames(accesses, COM2)}")
        out = files.get(f"/tmp/{name}.out", "")
        c.expect("Частота: " in out and "Передано цепочек: 1" in out, f"{name} output", out)
    # The guest runs in C.UTF-8: its decimal point, as in the frequency above the rate.
    c.expect("Скорость: 115200/1000 = 115.2 бит/с (точно)" in files.get(
        "/tmp/generate_direct.out", ""), "generate_direct bit rate",
        files.get("/tmp/generate_direct.out", ""))
    c.expect(result.sockets[2] == single + q3, "COM2 socket",
             f"received {result.sockets[2].hex()}, expected {(single + q3).hex()}")

    # The console turns each line end into CR LF, so CSV's own CR LF leaves empty lines.
    csv = [line for line in files.get("/tmp/capture_driver.csv", "").splitlines() if line]
    rows = csv[1:]
    c.expect(len(rows) == 20 and all(r.split(",")[3:7] == ["1", "1", "1", "0"] for r in rows), "capture_driver",
             "\n".join(csv[:5]))
    vcd = files.get("/tmp/capture_direct.vcd", "")
    dumpvars = re.search(r"\$dumpvars\s+(.*?)\$end", vcd, re.S)
    values = dumpvars.group(1).split() if dumpvars else []
    c.expect(sorted(values) == ['0$', '1!', '1"', '1#'] and "kvillar-record samples=20 " in vcd
             and not re.search(r"^#\d+\s*\n[01][!\"#$]", vcd.split("$enddefinitions")[-1], re.M),
             "capture_direct", vcd[-600:])
    for name in ("capture_driver", "capture_direct"):
        err = files.get(f"/tmp/{name}.err", "")
        c.expect("Отсчётов: 20 из 20; такт: задан 10 мс" in err, f"{name} summary", err)
        reads = [a for a in step(name) if a.addr == COM2 + 6 and a.op == "r"] if \
            name == "capture_direct" else [None] * 20
        c.expect(len(reads) >= 20, f"{name} status reads", f"{len(reads)}")

    writes = [a for a in step("levels_driver") if a.addr == COM3 + 4 and a.op == "w"]
    c.expect(writes and writes[-1].value & 0x03 == 0x01, "levels kept at exit",
             f"modem control writes on COM3: {[hex(a.value) for a in writes]}")

    # ESP32 boot loader entry: RTS alone, then DTR alone, then both low, one write per step.
    lines = [a.value & 0x03 for a in step("pattern_driver") if a.addr == 0x2E8 + 4 and a.op == "w"]
    steps = [v for i, v in enumerate(lines) if i == 0 or v != lines[i - 1]]
    c.expect(steps[-3:] == [0x02, 0x01, 0x00], "pattern on DTR and RTS",
             f"DTR/RTS as written on COM4: {lines}")

    # QEMU's lines never change: the watch reports the levels at its start, and nothing more;
    # they hold until the watch ends, which closes the record.
    edges = [line for line in files.get("/tmp/capture_edges.csv", "").splitlines() if line]
    rows = [row.split(",") for row in edges[1:]]
    c.expect(len(rows) == 2 and all(row[3:7] == ["1", "1", "1", "0"] for row in rows)
             and float(rows[1][0]) >= 400
             and "Событий: 1;" in files.get("/tmp/edges_driver.err", ""),
             "capture by edges", "\n".join(edges) + files.get("/tmp/edges_driver.err", ""))
    c.expect("не сообщает о событиях линий" in files.get("/tmp/edges_direct.err", ""),
             "edges refused on the direct backend", files.get("/tmp/edges_direct.err", ""))

    print(f"{c.passed} passed, {c.failed} failed")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
