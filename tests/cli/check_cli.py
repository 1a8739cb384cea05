#!/usr/bin/env python3
"""The command line as a script uses it: exit statuses, messages, and what reaches the port.

Runs on the simulated backend and, for the serial driver's path, on a pseudo-terminal whose
other end this script reads. Never on a serial port of this machine.
"""

import os
import re
import select
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import tty

KVILLAR = os.path.abspath(sys.argv[1])
SOURCE = sys.argv[2]  # the repository: the man page and the README
OPTION_TABLE = sys.argv[3]  # prints the program's option table, "kvillar [COMMAND] --option"
ENV = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8", LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen")
failed = 0
passed = 0


def expect(ok, name, detail=""):
    global failed, passed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name}: {detail}")


def run(*args, timeout=30):
    p = subprocess.run([KVILLAR, *args], capture_output=True, text=True, env=ENV,
                       timeout=timeout)
    return p.returncode, p.stdout, p.stderr


def check_help():
    for command in ("ports", "generate", "capture", "export"):
        code, out, _ = run(command, "--help")
        expect(code == 0 and out.startswith(f"Использование: kvillar {command}"),
               f"{command} --help", out[:200])
        expect(run(command, "-h") == (0, out, ""), f"{command} -h is --help")
        # Help asked for after a mistake is what the user needs: given, status 0.
        expect(run(command, "--frequency", "10", "--help") == (0, out, ""),
               f"{command} --help after a mistake")
    code, out, _ = run("--help")
    expect(code == 0 and "kvillar generate" in out, "--help lists the commands", out[-400:])
    expect(run("-h") == (0, out, ""), "-h is --help")
    project = open(f"{SOURCE}/CMakeLists.txt", encoding="utf-8").read()
    version = re.search(r"project\(Kvillar VERSION ([0-9.]+)", project).group(1)
    expect(run("--version") == (0, f"kvillar {version}\n", ""), "--version is the build's",
           f"{run('--version')}")


USAGE_ERRORS = [
    (["generate"], "Нечего генерировать"),
    (["generate", "--backend", "sim", "--mode", "often"], "--mode ожидает одно из"),
    (["generate", "--backend", "sim", "--mode", "single", "--divisor", "0"],
     "--divisor ожидает целое число от 1 до 65535"),
    (["generate", "--backend", "sim", "--mode", "bursts", "--count", "2", "--duration", "1"],
     "нельзя задавать вместе"),
    (["generate", "--backend", "sim", "--dtr", "1", "--rts-clock", "100"], "--rts-clock"),
    (["generate", "--backend", "sim", "--pattern", "DTR=1 50; RTS=1"],
     "Шаблон (--pattern): Шаг 1: не задан уровень RTS"),
    (["generate", "--backend", "sim", "--preset", "nope"], "Нет шаблона «nope» (--preset): есть"),
    (["generate", "--backend", "sim", "--dtr", "1", "--preset", "reset"], "нельзя задавать вместе"),
    (["generate", "--backend", "sim", "--dtr", "1", "--repeat"], "--repeat"),
    (["generate", "--backend", "nonsense", "--dtr", "1"], "--backend"),
    (["generate", "--frequency", "10"], "Неизвестный параметр команды generate: «--frequency»"),
    (["generate", "--port"], "Параметру --port не хватает значения"),
    (["ports", "--com", "7=/dev/x"], "--com"),
    # After "--" nothing is an option, and no command takes other words.
    (["generate", "--backend", "sim", "--", "--dtr", "1"],
     "Лишний параметр команды generate: «--dtr»"),
    (["capture", "-x"], "Неизвестный параметр команды capture: «-x»"),
    (["capture", "--edges=1"], "Параметр --edges не принимает значения"),
    (["capture", "--backend", "sim", "--samples", "10"], "Не задан такт анализа: --clock МС"),
    (["capture", "--backend", "sim", "--clock", "1"], "--samples N или --duration С"),
    (["capture", "--backend", "sim", "--clock", "1", "--samples", "5", "--duration", "1"],
     "нельзя задавать вместе"),
    (["capture", "--backend", "sim", "--clock", "1", "--samples", "5", "--edges"],
     "Параметры --edges и --clock нельзя задавать вместе"),
    (["capture", "--backend", "sim", "--edges", "--samples", "5", "--trigger", "1:rising"],
     "Параметры --edges и --trigger нельзя задавать вместе"),
    (["capture", "--backend", "sim", "--edges"], "--samples N или --duration С"),
    (["capture", "--backend", "sim", "--clock", "1", "--samples", "5", "--trigger", "5:up"],
     "--trigger ожидает ВХОД:rising или ВХОД:falling"),
    (["capture", "--backend", "sim", "--clock", "1", "--samples", "70000", "--trigger",
      "1:rising"], "не более 65536 отсчётов"),
    (["capture", "--backend", "sim", "--clock", "1", "--duration", "2000"],
     "не помещается в память"),
    (["capture", "--backend", "sim", "--clock", "1", "--samples", "5", "--format", "wav"],
     "--format ожидает одно из: vcd, csv"),
    # A value of 100,000 characters is echoed by its first 60.
    (["capture", "--backend", "sim", "--clock", "1" * 100000, "--samples", "5"],
     "а не «" + "1" * 60 + "…»"),
    (["generate", "--backend", "x" * 100000, "--dtr", "1"], "«" + "x" * 60 + "…» (--backend)"),
    (["generate", "--backend", "sim", "--preset", "я" * 50000], "«" + "я" * 60 + "…» (--preset)"),
    (["ports", "--" + "y" * 100000], "«--" + "y" * 58 + "…»"),
    (["generate", "--backend", "sim", "--pattern", "DTR=" + "z" * 100000 + " 5"],
     "уровень DTR «" + "z" * 60 + "…»"),
]


def check_usage_errors():
    for args, message in USAGE_ERRORS:
        code, out, err = run(*args)
        expect(code == 2 and message in err and out == "" and len(err) < 2000,
               " ".join(a if len(a) < 80 else a[:20] + "…" for a in args),
               f"exit {code}, stderr {err[:500]!r}")


def lines(text):
    return [line for line in text.splitlines() if line]


def check_generate_on_the_simulation():
    code, out, err = run("generate", "--backend", "sim", "--mode", "single", "--count", "3")
    expect(code == 0 and lines(out) == [
        "Частота: 57.600 Гц", "Период: 17.361 мс",
        "Скорость: 115200/1000 = 115.2 бит/с (точно)", "Передано цепочек: 3",
        "Выход 1 остановлен; DTR = 0, RTS = 0"], "single trains", f"{code} {out!r} {err!r}")

    # One decimal separator in one output, the locale's, as the window uses it (in Russian
    # whatever the locale, to read the same words).
    for locale, point in (("C.UTF-8", "."), ("en_US.UTF-8", "."), ("ru_RU.UTF-8", ",")):
        p = subprocess.run([KVILLAR, "generate", "--lang", "ru", "--backend", "sim", "--mode",
                            "bursts", "--count", "1", "--divisor", "7", "--size", "4000",
                            "--period", "10"],
                           capture_output=True, text=True, timeout=30,
                           env=dict(ENV, LC_ALL=locale, LANG=locale))
        numbers = re.findall(r"\d[.,]\d", p.stdout)
        expect(p.returncode == 0 and numbers and all(n[1] == point for n in numbers)
               and f"Скорость: 115200/7 = 16457{point}143 бит/с (точно)" in p.stdout,
               f"one decimal separator in {locale}", f"{p.returncode} {p.stdout!r}")

    code, out, err = run("generate", "--backend", "sim", "--mode", "bursts", "--count", "2",
                         "--shape", "2", "--divisor", "500", "--size", "40", "--period", "10")
    expect(code == 0 and "Период пачек: 522 мс (удлинён: пачка длится 520.833 мс)" in out
           and "Частота: 76.800 Гц" in out and "Передано пачек: 2" in out,
           "bursts lengthened", f"{code} {out!r} {err!r}")

    code, out, err = run("generate", "--backend", "sim", "--pattern",
                         "DTR=1 RTS=0 40; DTR=0 30; RTS=1 20")
    expect(code == 0 and "Шаблон: DTR=1 RTS=0 40; DTR=0 RTS=0 30; DTR=0 RTS=1 20 (90 мс, "
           "однократно)" in out and lines(out)[-1] == "Выход 1 остановлен; DTR = 0, RTS = 1",
           "a pattern played once leaves the last step's levels", f"{code} {out!r} {err!r}")
    code, out, err = run("generate", "--backend", "sim", "--preset", "antiphase", "--duration",
                         "0.2")
    expect(code == 0 and "с повторами" in out, "a repeated preset for a duration",
           f"{code} {out!r} {err!r}")

    code, out, err = run("generate", "--backend", "sim", "--dtr", "1", "--rts", "0")
    expect(code == 0 and lines(out)[-1] == "Выход 1 остановлен; DTR = 1, RTS = 0",
           "levels only", f"{code} {out!r} {err!r}")

    started = time.monotonic()
    code, out, err = run("generate", "--backend", "sim", "--mode", "continuous", "--duration",
                         "0.3", "--dtr", "square", "--dtr-clock", "50", "--rts", "1")
    took = time.monotonic() - started
    expect(code == 0 and lines(out)[-1] == "Выход 1 остановлен; DTR = 0, RTS = 1" and took < 10,
           "continuous for a duration, square wave ends low", f"{code} {out!r} {err!r}")


def wait_for_interrupt_handler(p, timeout=20):
    """Until the program catches SIGINT (before, Ctrl-C would end it the default way)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and p.poll() is None:
        try:
            with open(f"/proc/{p.pid}/status") as f:
                caught = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
            if caught & (1 << (signal.SIGINT - 1)):
                return
        except (OSError, StopIteration):
            pass
        time.sleep(0.01)


def check_interrupt():
    p = subprocess.Popen([KVILLAR, "generate", "--backend", "sim", "--mode", "continuous"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
    first = p.stdout.readline()  # running once it printed
    wait_for_interrupt_handler(p)  # printing comes before Ctrl-C is caught
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=30)
    expect(p.returncode == 0 and first.startswith("Частота") and
           "Выход 1 остановлен" in out, "Ctrl-C stops cleanly", f"{p.returncode} {out!r} {err!r}")


def check_runtime_failure():
    code, out, err = run("generate", "--backend", "driver", "--com", "2=/nonexistent/tty",
                         "--mode", "single")
    expect(code == 1 and err.startswith("kvillar: ") and "/nonexistent/tty" not in out,
           "a port that cannot be opened", f"{code} {out!r} {err!r}")


def check_generate_through_the_driver():
    """A single train reaches the other end of a pseudo-terminal byte for byte, the device named
    as COM2's or as the port itself."""
    for naming in (lambda path: ["--com", f"2={path}"], lambda path: ["--port", path]):
        generate_single_train_on_a_pty(naming)


def generate_single_train_on_a_pty(naming):
    master, slave = os.openpty()
    path = os.ttyname(slave)
    p = subprocess.Popen([KVILLAR, "generate", "--backend", "driver", *naming(path),
                          "--mode", "single", "--size", "49"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
    received = bytearray()
    deadline = time.monotonic() + 20
    while p.poll() is None and time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            received += os.read(master, 4096)
    out, err = p.communicate(timeout=30)
    while select.select([master], [], [], 0.1)[0]:
        try:
            received += os.read(master, 4096)
        except OSError:
            break
    os.close(master)
    os.close(slave)
    expect(p.returncode == 0 and bytes(received) == bytes([0x55] * 9 + [0xD5]),
           f"single train through the driver ({' '.join(naming('PTY'))})",
           f"{p.returncode} {received.hex()} {out!r} {err!r}")


def check_ports():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(f"{root}/sys/class/tty/console")
        with open(f"{root}/sys/class/tty/console/active", "w") as f:
            f.write("ttyS0\n")
        os.makedirs(f"{root}/dev")
        open(f"{root}/dev/ttyS0", "w").close()
        code, out, err = run("ports", "--root", root, "--com", "3=/dev/ttyUSB9")
        expect(code == 0 and out.startswith("Проверка последовательных портов\n")
               and "\nCOM1 — /dev/ttyS0\n" in out and "Консоль: это системная консоль" in out
               and "\nCOM3 — /dev/ttyUSB9\n" in out and "Выбор auto: симуляция" in out
               and out.endswith("\nПроблем не найдено.\n"), "ports on a tree",
               f"{code} {out!r} {err!r}")

        # Problems found have a status of their own, apart from failure (1) and usage (2).
        os.makedirs(f"{root}/sys/kernel/security")
        with open(f"{root}/sys/kernel/security/lockdown", "w") as f:
            f.write("none [integrity] confidentiality\n")
        code, out, err = run("ports", "--root", root)
        expect(code == 3 and out.endswith("\nНайдено проблем: 1.\n"), "ports found problems",
               f"{code} {out[-300:]!r} {err!r}")
        # A kernel built without ioperm refuses root too: no direct access for root.
        os.makedirs(f"{root}/proc/sys/kernel")
        os.makedirs(f"{root}/boot")
        os.remove(f"{root}/sys/kernel/security/lockdown")
        with open(f"{root}/proc/sys/kernel/osrelease", "w") as f:
            f.write("6.1.0-test\n")
        with open(f"{root}/boot/config-6.1.0-test", "w") as f:
            f.write("CONFIG_X86=y\n# CONFIG_X86_IOPL_IOPERM is not set\n")
        code, out, err = run("ports", "--root", root, "--backend", "direct")
        expect(code == 3 and "Прямой доступ: невозможен: ядро собрано без ioperm" in out
               and "администратором (root)" not in out, "ports on a kernel without ioperm",
               f"{code} {out!r} {err!r}")


def check_capture():
    code, out, err = run("capture", "--backend", "sim", "--clock", "2", "--samples", "50",
                         "--format", "csv")
    rows = out.splitlines()
    expect(code == 0 and rows[0].startswith("Время (мс),Отсчёт,") and len(rows) == 51
           and err.startswith("Отсчётов: 50 из 50; такт: задан 2 мс, измерен "),
           "capture to standard output", f"{code} {len(rows)} rows, {err!r}")
    code, out, err = run("capture", "--backend", "sim", "--clock", "2", "--samples", "3",
                         "--format", "csv-ru")
    rows = out.splitlines()
    expect(code == 0 and rows[0].startswith("\ufeffВремя (мс);Отсчёт;") and len(rows) == 4
           and re.match(r"^\d+,\d{3};1;0;", rows[2]), "the spreadsheet table (csv-ru)", repr(out))

    with tempfile.TemporaryDirectory() as d:
        # The demonstration inputs: input 4 (RI) toggles every 200 ms.
        code, out, err = run("capture", "--backend", "sim", "--sim-inputs", "demo", "--clock",
                             "10", "--duration", "0.4", "--trigger", "4:rising", "--out",
                             f"{d}/trace.vcd")
        dump = open(f"{d}/trace.vcd").read() if os.path.exists(f"{d}/trace.vcd") else ""
        expect(code == 0 and out == "" and "triggered=1" in dump and "trigger=on" in dump
               and "$comment kvillar-record samples=40 " in dump and "Отсчётов: 40 из 40" in err,
               "triggered capture to a file", f"{code} {err!r} {dump[-300:]!r}")

        p = subprocess.Popen([KVILLAR, "capture", "--backend", "sim", "--clock", "1", "--samples",
                              "100000", "--out", f"{d}/long.csv"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=ENV)
        wait_for_interrupt_handler(p)
        time.sleep(0.3)  # some samples in
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=30)
        rows = open(f"{d}/long.csv").read().splitlines() if os.path.exists(f"{d}/long.csv") else []
        expect(p.returncode == 0 and 1 < len(rows) < 100001 and
               err.startswith(f"Отсчётов: {len(rows) - 1} из 100000"),
               "Ctrl-C ends a capture and still writes it", f"{p.returncode} {len(rows)} {err!r}")

    # By edges: the demonstration inputs count in binary, input 4 toggling every 200 ms.
    code, out, err = run("capture", "--backend", "sim", "--sim-inputs", "demo", "--edges",
                         "--samples", "4", "--format", "csv")
    levels = [row.split(",")[3:7] for row in out.splitlines()[1:]]
    expect(code == 0 and levels == [["0", "0", "0", "0"], ["0", "0", "0", "1"],
                                    ["0", "0", "1", "0"], ["0", "0", "1", "1"]]
           and err.startswith("Событий: 4; по прерываниям"), "capture by edges",
           f"{code} {out!r} {err!r}")

    # For a time: the dump is an edge sweep with the backend's resolution, and lasts as long as
    # the watch did, past the last edge (at 800 ms).
    code, out, err = run("capture", "--backend", "sim", "--sim-inputs", "demo", "--edges",
                         "--duration", "0.95", "--format", "vcd")
    sweep = re.search(r"\$comment kvillar-sweep (.*?) \$end", out)
    end = re.search(r"kvillar-record samples=\d+ sweeps=1 end=(\d+) ", out)
    expect(code == 0 and sweep is not None and "mode=edges" in sweep.group(1)
           and "resolution=" in sweep.group(1) and end is not None
           and int(end.group(1)) >= 900_000 and out.rstrip().endswith("#" + end.group(1))
           and err.startswith("Событий: 5; по прерываниям"), "capture by edges for a time",
           f"{code} {out[:900]!r} {err!r}")

    # On a terminal, a progress bar with the time left goes to standard error.
    # Into a file of this check's own: tests never write to a system path.
    master, slave = os.openpty()
    scratch = tempfile.mkdtemp()
    p = subprocess.Popen([KVILLAR, "capture", "--backend", "sim", "--clock", "5", "--samples",
                          "120", "--out", f"{scratch}/progress.vcd"], stdout=subprocess.PIPE,
                         stderr=slave, env=ENV)
    os.close(slave)
    shown = bytearray()
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
    p.wait(timeout=30)
    os.close(master)
    shutil.rmtree(scratch)
    text = shown.decode(errors="replace")
    expect(p.returncode == 0 and "\r[#" in text and "/120, осталось" in text
           and "Отсчётов: 120 из 120" in text, "progress on a terminal", repr(text[-300:]))

    code, out, err = run("capture", "--backend", "sim", "--clock", "1", "--samples", "3",
                         "--out", "/nonexistent/x.vcd")
    expect(code == 1 and "Не удалось записать файл «/nonexistent/x.vcd»" in err,
           "a file that cannot be written", f"{code} {err!r}")
    with tempfile.TemporaryDirectory() as d:
        name = f"{d}/" + "x" * 100000
        code, out, err = run("capture", "--backend", "sim", "--clock", "1", "--samples", "3",
                             "--out", name)
        expect(code == 1 and f"«{name[:60]}…»" in err and len(err) < 2000,
               "a file name of 100,000 characters is not echoed whole", f"{code} {err[:300]!r}")


def csv_rows(path):
    with open(path, encoding="utf-8") as f:
        return len(f.read().splitlines()) - 1


def check_record_file():
    """A capture into a record file (.kvr) goes to disk as it runs: whole when it ends, up to
    its last chunk when killed, readable after a full disk; `export` saves any span of it."""
    with tempfile.TemporaryDirectory() as d:
        code, _, err = run("capture", "--backend", "sim", "--sim-inputs", "demo", "--clock", "1",
                           "--duration", "2s", "--out", f"{d}/day.kvr")
        expect(code == 0 and err.startswith("Отсчётов: 2000 из 2000; такт: задан 1 мс"),
               "capture --duration 2s into a record file", f"{code} {err!r}")
        code, _, err = run("export", f"{d}/day.kvr", "--format", "csv", "--out", f"{d}/day.csv")
        expect(code == 0 and err == "" and csv_rows(f"{d}/day.csv") == 2000,
               "export of the whole file", f"{code} {err!r}")
        code, _, err = run("export", f"{d}/day.kvr", "--from", "0.5", "--to", "1s", "--out",
                           f"{d}/part.csv")
        rows = csv_rows(f"{d}/part.csv") if code == 0 else 0
        expect(code == 0 and 480 <= rows <= 520, "export --from 0.5 --to 1s: half a second",
               f"{code} {rows} rows {err!r}")
        code, _, err = run("export", f"{d}/day.kvr", "--out", f"{d}/day.vcd")
        dump = open(f"{d}/day.vcd").read() if code == 0 else ""
        expect("$comment kvillar-record samples=2000 " in dump and "clock_ms=1" in dump,
               "export as a dump, with the sweep's settings", f"{code} {err!r}")
        for args, status, says in (
                ([], 2, "Нужен один файл записи"),
                ([f"{d}/day.kvr", f"{d}/day.kvr"], 2, "Нужен один файл записи"),
                ([f"{d}/day.kvr", "--from", "2s", "--to", "1s"], 2, "раньше начала"),
                ([f"{d}/day.kvr", "--from", "soon"], 2, "--from ожидает время"),
                ([f"{d}/none.kvr"], 1, "Не удалось открыть файл"),
                ([f"{d}/day.csv"], 1, "не файл записи Kvillar"),
                ([f"{d}/day.kvr", "--from", "1h"], 1, "нет отсчётов")):
            code, _, err = run("export", *args, "--out", f"{d}/x.csv")
            expect(code == status and says in err, f"export {args[-2:]} fails as it should",
                   f"{code} {err!r}")

        # Killed without warning: the file opens with all but about the last second.
        p = subprocess.Popen([KVILLAR, "capture", "--backend", "sim", "--sim-inputs", "demo",
                              "--clock", "1", "--duration", "24h", "--out", f"{d}/killed.kvr"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
        wait_for_interrupt_handler(p)
        started = time.monotonic()
        time.sleep(3)
        p.kill()
        p.communicate(timeout=30)
        ran = time.monotonic() - started
        code, _, err = run("export", f"{d}/killed.kvr", "--out", f"{d}/killed.csv")
        rows = csv_rows(f"{d}/killed.csv") if code == 0 else 0
        expect(code == 0 and "оборван" in err and (ran - 2.5) * 1000 <= rows <= ran * 1000 + 100,
               "a capture killed with SIGKILL keeps all but its last second",
               f"{code} {rows} rows after {ran:.1f} s, {err!r}")

        # By edges, into the same kind of file.
        code, _, err = run("capture", "--backend", "sim", "--edges", "--duration", "0.5",
                           "--out", f"{d}/edges.kvr")
        code2, _, err2 = run("export", f"{d}/edges.kvr", "--out", f"{d}/edges.vcd")
        dump = open(f"{d}/edges.vcd").read() if code2 == 0 else ""
        expect(code == 0 and code2 == 0 and "mode=edges" in dump, "capture --edges into a record file",
               f"{code} {err!r} {code2} {err2!r}")

        # A full disk: a small file system of this test's own.
        disk = f"{d}/disk"
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k", "kvillar-test", disk],
                                 capture_output=True).returncode == 0
        if not mounted:
            print("skip: a full disk (no tmpfs can be mounted here)")
            return
        try:
            code, _, err = run("capture", "--backend", "sim", "--sim-inputs", "demo", "--clock",
                               "1", "--duration", "120", "--out", f"{disk}/full.kvr", timeout=100)
            expect(code == 1 and "на диске нет места" in err and "записанное сохранено" in err,
                   "a full disk stops the capture and says so", f"{code} {err!r}")
            code, _, err = run("export", f"{disk}/full.kvr", "--out", f"{d}/full.csv")
            rows = csv_rows(f"{d}/full.csv") if code == 0 else 0
            expect(code == 0 and rows > 100, "what was written before the disk filled opens",
                   f"{code} {rows} rows {err!r}")
        finally:
            subprocess.run(["umount", "-l", disk], capture_output=True)


def check_capture_targets():
    """--out keeps the kind of what it names: a FIFO and a terminal are written in place, a link
    stays a link; one that cannot be written is refused before the capture, not after it."""
    capture = [KVILLAR, "capture", "--backend", "sim", "--clock", "2", "--samples", "20"]

    def whole(dump):
        """A dump of the 20 samples, up to its last time stamp, which its header gives."""
        last = re.search(r"\$comment kvillar-record samples=20 .*end=(\d+) ", dump)
        return dump.startswith("$date") and last and dump.endswith(f"\n#{last[1]}\n")

    with tempfile.TemporaryDirectory() as d:
        # A FIFO whose reader comes only once the capture runs gets the whole dump.
        os.mkfifo(f"{d}/fifo")
        p = subprocess.Popen([*capture, "--out", f"{d}/fifo"], stderr=subprocess.PIPE,
                             text=True, env=ENV)
        time.sleep(0.2)
        # Opened without waiting for a writer, so that one that never comes fails the check.
        reader = os.open(f"{d}/fifo", os.O_RDONLY | os.O_NONBLOCK)
        received = bytearray()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if select.select([reader], [], [], 0.2)[0]:
                chunk = os.read(reader, 65536)
                if not chunk:
                    break  # the writer came and closed it
                received += chunk
        os.close(reader)
        dump = received.decode("ascii", errors="replace")
        err = p.communicate(timeout=30)[1]
        expect(p.returncode == 0 and whole(dump) and stat.S_ISFIFO(os.lstat(f"{d}/fifo").st_mode),
               "--out onto a FIFO", f"{p.returncode} {err!r} {dump[-200:]!r}")

        # A link: the file it names is replaced, with its mode; the link stays.
        with open(f"{d}/real.vcd", "w") as f:
            f.write("old")
        os.chmod(f"{d}/real.vcd", 0o640)
        os.symlink("real.vcd", f"{d}/link.vcd")
        code, _, err = run(*capture[1:], "--out", f"{d}/link.vcd")
        dump = open(f"{d}/real.vcd").read()
        expect(code == 0 and os.readlink(f"{d}/link.vcd") == "real.vcd" and whole(dump)
               and stat.S_IMODE(os.stat(f"{d}/real.vcd").st_mode) == 0o640
               and sorted(os.listdir(d)) == ["fifo", "link.vcd", "real.vcd"],
               "--out onto a link", f"{code} {err!r} {sorted(os.listdir(d))}")

        # Under a file, and in a folder that is not there: refused at once, not after 30 s.
        open(f"{d}/file", "w").close()
        for out, reason in ((f"{d}/file/x.vcd", "часть пути не является папкой"),
                            (f"{d}/none/x.vcd", "нет такого файла или папки")):
            started = time.monotonic()
            code, _, err = run(*capture[1:-2], "--duration", "30", "--out", out)
            took = time.monotonic() - started
            expect(code == 1 and took < 5 and
                   err == f"kvillar: Не удалось записать файл «{out}»: {reason}.\n",
                   f"an --out that cannot be written ({reason})", f"{code} {took:.1f} s {err!r}")

        # Standard output open only for reading: refused at once too.
        with open(f"{d}/file") as read_only:
            started = time.monotonic()
            p = subprocess.run([*capture[:-2], "--duration", "30", "--out", "-"],
                               stdout=read_only, stderr=subprocess.PIPE, text=True, env=ENV,
                               timeout=30)
        expect(p.returncode == 1 and time.monotonic() - started < 5
               and "стандартный вывод не открыт для записи" in p.stderr,
               "standard output that cannot be written", f"{p.returncode} {p.stderr!r}")

    # A terminal of this check's own, raw so that nothing is translated: written in place.
    master, slave = os.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    p = subprocess.Popen([*capture, "--out", path], stderr=subprocess.PIPE, text=True, env=ENV)
    received = bytearray()
    while True:
        ready = select.select([master], [], [], 0.2)[0]
        if ready:
            received += os.read(master, 65536)
        elif p.poll() is not None:
            break
    err = p.communicate(timeout=30)[1]
    dump = received.decode("ascii", errors="replace")
    expect(p.returncode == 0 and whole(dump) and stat.S_ISCHR(os.stat(path).st_mode),
           "--out onto a terminal",
           f"{p.returncode} {err!r} {dump[-200:]!r}")
    os.close(master)
    os.close(slave)


def samples_in(path):
    """The samples a dump holds, from its header; None when there is no dump."""
    if not os.path.exists(path):
        return None
    found = re.search(r"\$comment kvillar-record samples=(\d+) ", open(path).read())
    return int(found[1]) if found else None


def check_capture_survives():
    """A capture that ends early, by a signal or a vanished device, still writes what it
    recorded; standard output that cannot take the record is no success."""
    capture = [KVILLAR, "capture", "--backend", "sim", "--clock", "1", "--samples", "100000"]
    with tempfile.TemporaryDirectory() as d:
        # A closed terminal or SSH session (SIGHUP) ends it as Ctrl-C and SIGTERM do.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            out = f"{d}/{sig.name}.vcd"
            p = subprocess.Popen([*capture, "--out", out], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env=ENV)
            wait_for_interrupt_handler(p)
            time.sleep(0.3)
            p.send_signal(sig)
            _, err = p.communicate(timeout=30)
            n = samples_in(out)
            expect(p.returncode == 0 and n and 1 < n < 100000
                   and err.startswith(f"Отсчётов: {n} из 100000"),
                   f"{sig.name} ends a capture and still writes it", f"{p.returncode} {n} {err!r}")

        # A device that vanishes: what was recorded is written, the reason told in the
        # command line's words (no menu to choose the port from), status 1.
        master, slave = os.openpty()
        path = os.ttyname(slave)
        os.close(slave)
        out = f"{d}/vanished.vcd"
        p = subprocess.Popen([KVILLAR, "capture", "--backend", "driver", "--com", f"2={path}",
                              "--clock", "5", "--duration", "30", "--out", out],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
        wait_for_interrupt_handler(p)
        time.sleep(0.5)
        os.close(master)  # the device goes away
        _, err = p.communicate(timeout=30)
        n = samples_in(out)
        expect(p.returncode == 1 and n and n > 10 and f"Отсчётов: {n} из 6000" in err
               and f"kvillar: Связь с портом COM2 ({path}) потеряна: устройство отключено; "
                   "запись прервана, записанное сохранено.\n" in err
               and "«Порт»" not in err, "a vanished device keeps the capture",
               f"{p.returncode} {n} {err!r}")

    # --out -: standard output that cannot take the record is a failure with its reason, never
    # the summary of a success. The check's own end of each: /dev/full is only opened for
    # writing as the child's standard output, never named as --out.
    def full():
        return subprocess.Popen([*capture[:-1], "300", "--out", "-"],
                                stdout=open("/dev/full", "w"), stderr=subprocess.PIPE, text=True,
                                env=ENV)

    def closed():
        return subprocess.Popen([*capture[:-1], "300", "--out", "-"], stderr=subprocess.PIPE,
                                text=True, env=ENV, preexec_fn=lambda: os.close(1))

    def reader_gone():
        p = subprocess.Popen([*capture[:-1], "1500", "--out", "-"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=ENV)
        wait_for_interrupt_handler(p)  # past the check of standard output at the start
        p.stdout.close()
        return p

    for name, start, reason in (("a full disk", full, "на диске нет места"),
                                ("a closed standard output", closed, "не открыт для записи"),
                                ("a pipe whose reader is gone", reader_gone, "")):
        p = start()
        err = p.communicate(timeout=30)[1]
        expect(p.returncode == 1 and "Не удалось записать данные" in err and reason in err
               and "Отсчётов:" not in err, f"--out - onto {name}", f"{p.returncode} {err!r}")


def check_backend_remarks():
    """A device without modem lines (a pseudo-terminal) is said so, as the window's backend
    panel says it; levels and patterns that could not be set are failures."""
    remark = "не поддерживает линии модема: входы читаются как низкий уровень"
    with tempfile.TemporaryDirectory() as d:
        for args, code, says, never in (
                (["generate", "--dtr", "1", "--rts", "0"], 1, "DTR и RTS не выставлены",
                 "DTR = 1"),
                (["generate", "--pattern", "DTR=1 RTS=0 20; DTR=0 20"], 1,
                 "DTR и RTS не выставлены", "DTR = "),
                (["generate", "--preset", "antiphase", "--duration", "0.2"], 1,
                 "DTR и RTS не выставлены", "DTR = "),
                # Output 1 alone is sent all the same; the remark still reaches the user.
                (["generate", "--mode", "single", "--size", "2"], 0, "", "kvillar: DTR"),
                (["capture", "--clock", "5", "--samples", "10", "--out", f"{d}/low.vcd"], 1,
                 "Входы не прочитаны: устройство не сообщает их уровни", "\0")):
            master, slave = os.openpty()
            path = os.ttyname(slave)
            p = subprocess.run([KVILLAR, args[0], "--backend", "driver", "--com", f"2={path}",
                                *args[1:]], capture_output=True, text=True, env=ENV, timeout=30)
            os.close(master)
            os.close(slave)
            expect(p.returncode == code and f"kvillar: Устройство COM2 ({path}) {remark}"
                   in p.stderr and says in p.stderr and never not in p.stdout,
                   f"remark on a pseudo-terminal: {' '.join(args)}",
                   f"{p.returncode} {p.stdout!r} {p.stderr!r}")
        expect(samples_in(f"{d}/low.vcd") == 10, "the capture of low inputs is written all the same",
               "")

        # By edges on a device that tells no changes: the lines are polled, and the summary says
        # so after the watch has stopped; the dump is an edge capture with the polling's
        # resolution, lasting as long as the watch.
        master, slave = os.openpty()
        path = os.ttyname(slave)
        p = subprocess.run([KVILLAR, "capture", "--backend", "driver", "--com", f"2={path}",
                            "--edges", "--duration", "0.3", "--out", f"{d}/polled.vcd"],
                           capture_output=True, text=True, env=ENV, timeout=30)
        os.close(master)
        os.close(slave)
        dump = open(f"{d}/polled.vcd").read() if os.path.exists(f"{d}/polled.vcd") else ""
        sweep = re.search(r"\$comment kvillar-sweep (.*?) \$end", dump)
        end = re.search(r"kvillar-record samples=\d+ sweeps=1 end=(\d+) ", dump)
        expect(p.returncode == 1 and "\nСобытий: 1; опрос линий (1 мс: " in p.stderr
               and sweep is not None and "mode=edges resolution_ns=1000000 " in sweep.group(1)
               and end is not None and int(end.group(1)) >= 250_000,
               "capture by edges polled on a pseudo-terminal", f"{p.returncode} {p.stderr!r}")


def options_of(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))


# Each man page and the title of its section on the windows' options (the commands' sections
# are titled "KVILLAR PORTS" ... in both).
MAN_PAGES = {"kvillar.en.1": "WINDOW OPTIONS", "kvillar.1": "ПАРАМЕТРЫ ОКОН"}


def man_sections(name):
    page = open(f"{SOURCE}/packaging/{name}", encoding="utf-8").read().replace("\\-", "-")
    sections, current = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            current = line[4:].strip().strip('"')
            sections[current] = ""
        elif current:
            sections[current] += line + "\n"
    return sections


def readme_examples():
    """The command lines of the README's command-line section, continuation lines joined."""
    readme = open(f"{SOURCE}/README.md", encoding="utf-8").read()
    block = readme.split("\n## Command line\n", 1)[1].split("```sh\n", 1)[1].split("```", 1)[0]
    examples = []
    for line in block.replace("\\\n", " ").splitlines():
        words = shlex.split(line, comments=True)
        if words and words[0] == "kvillar":
            examples.append((line.split("#", 1)[0].strip(), words[1:]))
    return examples


def option_table():
    """{"": windows' options, "capture": its options, ...} as the program's table has them."""
    table = {}
    listing = subprocess.run([OPTION_TABLE], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        words = line.split()
        table.setdefault(" ".join(words[1:-1]), set()).add(words[-1])
    return table


def check_documentation():
    """Every option of the table is in its --help in each language (at a line's start, as the
    help lists them) and in each man page's section on it; the README's examples use only options the table
    gives their command."""
    pages = {name: man_sections(name) for name in MAN_PAGES}
    table = option_table()
    expect(sorted(table) == ["", "capture", "export", "generate", "ports"], "the table's commands",
           f"{sorted(table)}")
    for command, options in sorted(table.items()):
        for language in ("ru", "en"):
            _, text, _ = run(*([command] if command else []), "--lang", language, "--help")
            listed = set(re.findall(r"^  (?:-[a-z], )?(--[a-z][a-z-]*)", text, re.M))
            missing = sorted(options - listed)
            expect(not missing, f"kvillar {command} --help in {language} lists the table",
                   f"missing {missing}")
        for name, sections in pages.items():
            section = sections.get(f"KVILLAR {command.upper()}" if command else MAN_PAGES[name],
                                   "")
            missing = sorted(options - options_of(section))
            expect(section and not missing, f"man page {name} on kvillar {command} options",
                   f"missing {missing}")
    examples = readme_examples()
    expect(len(examples) >= 8, "README examples found", f"{examples}")
    for text, words in examples:
        command = words[0] if words and words[0] in table else ""
        undocumented = sorted({w.split("=", 1)[0] for w in words if w.startswith("--")}
                              - table.get(command, set()) - {"--"})
        expect(not undocumented, f"README example {text!r} uses what the table gives",
               f"not in the options of kvillar {command}: {undocumented}")


def run_in(language_env, *args):
    """The program in a locale (LANGUAGE unset, LC_ALL empty, so LANG decides)."""
    env = dict(ENV, LANGUAGE="", LC_ALL="", **language_env)
    p = subprocess.run([KVILLAR, *args], capture_output=True, text=True, env=env, timeout=30)
    return p.returncode, p.stdout, p.stderr


def check_languages():
    """An English locale (or --lang en) gets the command line's messages, summaries and help in
    English; a Russian one gets them as they always were."""
    with tempfile.TemporaryDirectory() as d:
        capture = ("capture", "--backend", "sim", "--clock", "1", "--samples", "5", "--out",
                   f"{d}/c.vcd")
        os.makedirs(f"{d}/system/dev")
        # What a command says in each language: its arguments, and what must begin the
        # standard output or error.
        cases = [
            (("generate", "--backend", "sim", "--mode", "single", "--count", "1"), "out",
             {"en": "Frequency: 57.600 Hz\nPeriod: 17.361 ms\n"
                    "Bit rate: 115200/1000 = 115.2 bit/s (exact)\nTrains sent: 1\n"
                    "Output 1 stopped; DTR = 0, RTS = 0\n",
              "ru": "Частота: 57,600 Гц\nПериод: 17,361 мс\n"
                    "Скорость: 115200/1000 = 115,2 бит/с (точно)\nПередано цепочек: 1\n"
                    "Выход 1 остановлен; DTR = 0, RTS = 0\n"}),
            (("capture", "--clock", "x"), "err",
             {"en": "kvillar capture: --clock takes a whole number from 1 to 1000000, not “x”\n"
                    "Help: kvillar capture --help\n",
              "ru": "kvillar capture: Параметр --clock ожидает целое число от 1 до 1000000, а не "
                    "«x»\nСправка: kvillar capture --help\n"}),
            (("generate", "--backend", "sim", "--pattern", "DTR=2 10"), "err",
             {"en": "kvillar generate: Pattern (--pattern): Step 1: the level of DTR “2”: it "
                    "must be 0 or 1\n",
              "ru": "kvillar generate: Шаблон (--pattern): Шаг 1: уровень DTR «2»: должно быть 0 "
                    "или 1\n"}),
            (("--frobnicate",), "err",
             {"en": "kvillar: Unknown option on the command line: “--frobnicate”\n"
                    "Help: kvillar --help\n",
              "ru": "kvillar: Неизвестный параметр командной строки: «--frobnicate»\n"
                    "Справка: kvillar --help\n"}),
            (("ports", "--root", f"{d}/system"), "out",
             {"en": "Serial port check\n\nCOM1 — /dev/ttyS0\n"
                    "  Device: none (/dev/ttyS0 does not exist)\n",
              "ru": "Проверка последовательных портов\n\nCOM1 — /dev/ttyS0\n"
                    "  Устройство: нет (/dev/ttyS0 не существует)\n"}),
            (("capture", "--backend", "sim", "--clock", "1", "--samples", "2", "--out",
              f"{d}/missing/c.vcd"), "err",
             {"en": f"kvillar: Could not write the file “{d}/missing/c.vcd”: no such file or "
                    "folder.\n",
              "ru": f"kvillar: Не удалось записать файл «{d}/missing/c.vcd»: нет такого файла "
                    "или папки.\n"}),
            (capture, "err", {"en": "Samples: 5 of 5; clock: 1 ms asked, ",
                              "ru": "Отсчётов: 5 из 5; такт: задан 1 мс, измерен "}),
            (("capture", "--help"), "out", {"en": "Usage: kvillar capture [OPTIONS]\n"
                                                  "The analyzer without windows:",
                                            "ru": "Использование: kvillar capture [ПАРАМЕТРЫ]\n"
                                                  "Анализатор без окон:"}),
        ]
        for args, stream, said in cases:
            for language, locale in (("en", "en_US.UTF-8"), ("ru", "ru_RU.UTF-8")):
                for how, env, words in (("LANG", {"LANG": locale}, args),
                                        ("--lang", {"LANG": "C.UTF-8"},
                                         [*args[:1], "--lang", language, *args[1:]])):
                    # The C locale is Russian already (and has the decimal point); a line
                    # the parser refuses leaves the language to the locale.
                    if how == "--lang" and (language == "ru" or args[0].startswith("-")):
                        continue
                    _, out, err = run_in(env, *words)
                    text = out if stream == "out" else err
                    expect(text.startswith(said[language]), f"{' '.join(args)} in {language} "
                           f"({how})", f"{text[:300]!r}")


def check_readme_examples():
    """Every example of the README runs as written: on the simulation, or for the port check on
    a sample system's files (never this machine's ports). All at once, as they take seconds."""
    with tempfile.TemporaryDirectory() as d:
        root = f"{d}/system"
        os.makedirs(f"{root}/sys/class/tty/console")
        with open(f"{root}/sys/class/tty/console/active", "w") as f:
            f.write("ttyS0\n")
        os.makedirs(f"{root}/dev")
        running = []
        for text, words in readme_examples():
            if words[0] == "ports":
                words = words + ["--root", root]
            elif "--backend" not in words or words[words.index("--backend") + 1] != "sim":
                expect(False, f"README example {text!r}", "runs on a port, not on --backend sim")
                continue
            running.append((text, subprocess.Popen([KVILLAR, *words], cwd=d, env=ENV, text=True,
                                                   stdout=subprocess.PIPE,
                                                   stderr=subprocess.PIPE)))
        for text, p in running:
            out, err = p.communicate(timeout=60)
            expect(p.returncode == 0 and "kvillar:" not in err, f"README example {text!r}",
                   f"exit {p.returncode}, stderr {err!r}")
        dump = open(f"{d}/capture.vcd").read() if os.path.exists(f"{d}/capture.vcd") else ""
        expect("$comment kvillar-record samples=10000 " in dump,
               "README: a capture of 10 s at 1 ms holds 10 000 samples", dump[-200:])


for check in (check_help, check_documentation, check_languages, check_readme_examples,
              check_capture, check_record_file,
              check_capture_targets, check_capture_survives, check_backend_remarks,
              check_usage_errors, check_generate_on_the_simulation,
              check_interrupt,
              check_runtime_failure, check_generate_through_the_driver, check_ports):
    check()
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
