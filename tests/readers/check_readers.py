#!/usr/bin/env python3
"""Kvillar's record files opened with the programs users open them with.

- GTKWave's own loader (gtkwave under a virtual X server, driven by a Tcl script): the signals,
  the last time and the levels at every sample.
- libsigrok's VCD input, as PulseView reads a dump, through sigrok-cli: the levels of each
  sample at its time, with and without the downsampling a 1 us time scale wants in PulseView.
- LibreOffice Calc: the spreadsheet table imported as a user with a Russian import language
  does, the machine table with a standard one; every number must arrive as a number.

The files come from Kvillar's own writers (write_sample_records) and from the program itself
(`kvillar capture --backend sim` only). A dump written here by hand shows that the checks pass
on a valid file. Everything happens in a temporary folder of this script's own.

Usage: check_readers.py WRITE_SAMPLE_RECORDS KVILLAR
"""

import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from process_group import run_in_own_group as run  # noqa: E402

import xml.etree.ElementTree as ET

WRITER = os.path.abspath(sys.argv[1])
KVILLAR = os.path.abspath(sys.argv[2])

# What each program needs, and the Debian package that brings it (scripts/deps.sh installs them).
TOOLS = {
    "gtkwave": "gtkwave",
    "xvfb-run": "xvfb",
    "xauth": "xauth",
    "sigrok-cli": "sigrok-cli",
    "soffice": "libreoffice-calc-nogui",
}
INPUTS = ("DCD", "DSR", "CTS", "RI")
GLITCH_SUFFIX = "_glitch"
# The columns of Kvillar's table: time, sample, sweep, four levels, four glitch marks.
LEVEL_COLUMNS = slice(3, 7)
GLITCH_COLUMNS = slice(7, 11)
# A time scale of 1 us is 1 MHz to libsigrok; PulseView users import a 1 ms record with this
# factor, which makes it 1 kHz.
DOWNSAMPLE = 1000

passed = 0
failed = 0


def expect(ok, name, detail=""):
    global passed, failed
    if ok:
        passed += 1
        print(f"PASS {name}")
    else:
        failed += 1
        print(f"FAIL {name}: {detail}")
    return ok




def tail(text, lines=3):
    return " | ".join(line for line in text.strip().splitlines()[-lines:])


# --- what the files say -------------------------------------------------------------------

class Dump:
    """The facts of a value change dump that the readers must reproduce: its signals, its last
    time and the levels over time. Read leniently (comments anywhere), so that a reader's
    refusal is the reader's and not this script's."""

    def __init__(self, path):
        text = open(path, encoding="utf-8", errors="replace").read()
        head, sep, body = text.partition("$enddefinitions")
        if not sep:
            raise ValueError(f"{path}: no $enddefinitions")
        one_bit = r"\$var\s+\S+\s+1\s+(\S+)\s+(\S+)(?:\s+\[[^\]]*\])?\s+\$end"
        self.names = dict(re.findall(one_bit, head))  # identifier code -> name
        self.var_count = len(re.findall(r"\$var\s", head))
        body = body.partition("$end")[2]
        # What the common readers are known to stumble on, to say so when one refuses.
        self.hints = []
        for number, line in enumerate(text.splitlines(), start=1):
            if not line.isascii():
                self.hints.append(f"line {number} is not ASCII")
                break
        comments = len(re.findall(r"\$comment", body))
        if comments:
            self.hints.append(f"{comments} $comment after $enddefinitions")
        body = re.sub(r"\$comment.*?\$end", " ", body, flags=re.S)
        self.changes = []  # (time, {name: value}) in file order, one per time stamp
        stamp = None
        for token in body.split():
            if token.startswith("#"):
                stamp = int(token[1:])
                self.changes.append((stamp, {}))
            elif token[0] in "01xzXZ" and token[1:] in self.names:
                self.changes[-1][1][self.names[token[1:]]] = token[0].lower()
        self.end = stamp

    def hint(self):
        return f" (the file: {'; '.join(self.hints)})" if self.hints else ""

    def level(self, t):
        """Each signal's value at time t."""
        now = {}
        for stamp, values in self.changes:
            if stamp > t:
                break
            now.update(values)
        return now

    def change_times(self):
        return [t for t, values in self.changes if values]


class Table:
    """Kvillar's machine table: each sample's time in us, its levels and its glitch marks."""

    def __init__(self, path):
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        self.header = rows[0]
        self.rows = rows[1:]
        self.samples = []  # (time us, {name: "0"/"1"} with the glitch wires as the dump has them)
        for row in self.rows:
            levels = dict(zip(INPUTS, row[LEVEL_COLUMNS]))
            self.samples.append((round(float(row[0]) * 1000), levels))
        # A dump has glitch wires when some sample carries a mark; each is high from the
        # sample before a marked one up to the marked one.
        marks = [row[GLITCH_COLUMNS] for row in self.rows]
        any_mark = any("1" in m for m in marks)
        for i, (us, levels) in enumerate(self.samples if any_mark else []):
            following = marks[i + 1] if i + 1 < len(marks) else ["0"] * 4
            for name, mark in zip(INPUTS, following):
                levels[name + GLITCH_SUFFIX] = mark
        self.end = self.samples[-1][0]

    def level(self, t):
        now = {}
        for us, levels in self.samples:
            if us > t:
                break
            now = levels
        return now

    def probe_times(self):
        """Every sample's time and the middle of every interval between two samples."""
        times = [us for us, _ in self.samples]
        return sorted(set(times + [(a + b) // 2 for a, b in zip(times, times[1:])]))


def dump_probe_times(dump):
    """Every change's time, the middle of every interval between two, and the end."""
    times = dump.change_times()
    return sorted(set(times + [(a + b) // 2 for a, b in zip(times, times[1:])] + [dump.end]))


# --- GTKWave ------------------------------------------------------------------------------

GTKWAVE_SCRIPT = """\
set n [gtkwave::getNumFacs]
puts "KV-FACS $n"
puts "KV-MAXTIME [gtkwave::getMaxTime]"
set names {}
for {set i 0} {$i < $n} {incr i} {
  set f [gtkwave::getFacName $i]
  puts "KV-FAC $f"
  lappend names $f
}
gtkwave::addSignalsFromList $names
foreach t {%TIMES%} {
  gtkwave::setMarker $t
  set row "KV-AT $t"
  foreach f $names { append row " $f=[gtkwave::getTraceValueAtMarkerFromName $f]" }
  puts $row
}
gtkwave::/File/Quit
"""


def gtkwave_read(path, times, work, env):
    """What GTKWave loaded: (facility names, max time, {time: {name: value}}), or a reason."""
    script = os.path.join(work, "gtkwave-probe.tcl")
    with open(script, "w") as f:
        f.write(GTKWAVE_SCRIPT.replace("%TIMES%", " ".join(map(str, times))))
    code, out, err = run(["xvfb-run", "-a", "gtkwave", "-S", script, path], env, timeout=90)
    if code is None:
        return None, f"gtkwave did not finish in 90 s: {tail(err)}"
    facs = re.search(r"^KV-FACS (\d+)$", out, re.M)
    if code != 0 or not facs:
        return None, f"GTKWave refused the file (exit {code}): {tail(err + out)}"
    names = [line.split(" ", 1)[1] for line in out.splitlines() if line.startswith("KV-FAC ")]
    max_time = int(re.search(r"^KV-MAXTIME (-?\d+)$", out, re.M).group(1))
    values = {}
    for line in out.splitlines():
        if line.startswith("KV-AT "):
            words = line.split()
            values[int(words[1])] = dict(w.rsplit("=", 1) for w in words[2:])
    return (names, max_time, values), ""


def check_gtkwave(label, path, dump, expected, times, work, env):
    """GTKWave shows the file's own signals up to its last time, with the expected levels at
    each time probed. `expected(t)` gives {signal name: value}."""
    got, why = gtkwave_read(path, times, work, env)
    if not expect(got is not None, f"GTKWave opens {label}", why + dump.hint()):
        return
    names, max_time, values = got
    short = {n.rsplit(".", 1)[-1]: n for n in names}
    expect(len(names) == dump.var_count and set(short) == set(dump.names.values()),
           f"GTKWave shows the {dump.var_count} signals of {label}",
           f"GTKWave: {sorted(names)}; the file: {sorted(dump.names.values())}")
    expect(max_time == dump.end, f"GTKWave's last time of {label} is the file's last #time",
           f"GTKWave {max_time}, the file #{dump.end}")
    wrong = []
    for t in times:
        want = expected(t)
        seen = {name: values.get(t, {}).get(short.get(name, name), "?") for name in want}
        if seen != want:
            wrong.append(f"at {t} us GTKWave {seen}, expected {want}")
    expect(not wrong, f"GTKWave's levels in {label} at {len(times)} moments",
           "; ".join(wrong[:4]) + (f" (and {len(wrong) - 4} more)" if len(wrong) > 4 else ""))


# --- libsigrok ----------------------------------------------------------------------------

def sigrok_read(path, env, downsample=1):
    """libsigrok's samples of a dump: (channel names, rows of values), or a reason."""
    options = "vcd" if downsample == 1 else f"vcd:downsample={downsample}"
    code, out, err = run(["sigrok-cli", "-i", path, "-I", options,
                          "-O", "csv:label=channel:header=false"], env, timeout=90)
    if code is None:
        return None, f"sigrok-cli did not finish in 90 s: {tail(err)}"
    if code != 0:
        return None, f"sigrok-cli failed (exit {code}): {tail(err)}"
    lines = [line for line in out.splitlines()
             if line and not line.startswith(";") and not line.startswith("META")]
    if not lines:
        return None, f"libsigrok delivered no samples: {tail(err) or 'it said nothing'}"
    channels = lines[0].split(",")
    return (channels, [line.split(",") for line in lines[1:]]), ""


def check_sigrok(label, path, dump, end, expected, times, env, downsample=1):
    """libsigrok's lanes run to the file's end, and sample t shows the levels expected at t.
    A value written at the dump's last time stamp lasts no time: libsigrok's samples stop
    before it, so that moment is not probed."""
    how = "" if downsample == 1 else f" downsampled by {downsample}"
    got, why = sigrok_read(path, env, downsample)
    if not expect(got is not None, f"sigrok-cli reads {label}{how}", why + dump.hint()):
        return
    channels, rows = got
    want_names = list(expected(0))
    expect(all(n in channels for n in want_names), f"sigrok-cli's channels of {label}{how}",
           f"sigrok-cli {channels}, expected {want_names}")
    expect(len(rows) == end // downsample, f"sigrok-cli's lanes of {label}{how} run to its end",
           f"{len(rows)} samples, expected {end // downsample} (to #{end} at {downsample} us)")
    wrong = []
    for t in times:
        row = t // downsample
        if t >= end or row >= len(rows):
            continue
        # A downsampled sample holds what stands at the end of its span.
        want = expected((row + 1) * downsample - 1 if downsample > 1 else t)
        seen = {n: rows[row][channels.index(n)] if n in channels else "?" for n in want}
        if seen != want:
            wrong.append(f"at {t} us (sample {row}) sigrok {seen}, expected {want}")
    expect(not wrong, f"sigrok-cli's levels in {label}{how}",
           "; ".join(wrong[:4]) + (f" (and {len(wrong) - 4} more)" if len(wrong) > 4 else ""))


# --- LibreOffice --------------------------------------------------------------------------

# The CSV import's filter options: field separators as character codes, text delimiter ("),
# character set (76: UTF-8), first line, column formats (standard), language of the import.
RUSSIAN_IMPORT = "59,34,76,1,,1049"
ENGLISH_IMPORT = "44,34,76,1,,1033"

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def calc_cells(path, filter_options, work, env):
    """The cells of a table as LibreOffice Calc imports it: rows of (type, value, text)."""
    out_dir = os.path.join(work, "calc-" + os.path.basename(path))
    os.makedirs(out_dir, exist_ok=True)
    profile = "file://" + os.path.join(work, "calc-profile")
    code, out, err = run(["soffice", f"-env:UserInstallation={profile}", "--headless",
                          "--norestore", f"--infilter=CSV:{filter_options}",
                          "--convert-to", "fods", "--outdir", out_dir, path], env, timeout=180)
    converted = os.path.join(out_dir, os.path.splitext(os.path.basename(path))[0] + ".fods")
    if code is None:
        return None, f"soffice did not finish in 180 s: {tail(err)}"
    if code != 0 or not os.path.exists(converted):
        return None, f"soffice converted nothing (exit {code}): {tail(err + out)}"
    a = lambda ns, name: f"{{{NS[ns]}}}{name}"  # noqa: E731
    rows = []
    for row in ET.parse(converted).getroot().iter(a("table", "table-row")):
        cells = []
        for cell in row:
            if cell.tag not in (a("table", "table-cell"), a("table", "covered-table-cell")):
                continue
            kind = cell.get(a("office", "value-type"), "")
            value = cell.get(a("office", "value"))
            text = "".join("".join(p.itertext()) for p in cell.findall("text:p", NS))
            cells += [(kind, value, text)] * int(cell.get(a("table", "number-columns-repeated"), 1))
        while cells and cells[-1] == ("", None, ""):
            cells.pop()
        if cells:
            rows += [cells] * int(row.get(a("table", "number-rows-repeated"), 1))
    return rows, ""


def check_calc(label, path, filter_options, machine, work, env):
    """Calc takes the header as text and every other cell as the number the machine table
    holds."""
    rows, why = calc_cells(path, filter_options, work, env)
    if not expect(rows is not None, f"LibreOffice Calc imports {label}", why):
        return
    expect([c[2] for c in rows[0]] == machine.header and all(c[0] == "string" for c in rows[0]),
           f"Calc's header row of {label}", f"Calc {rows[0]}, expected {machine.header}")
    wrong = []
    if len(rows) - 1 != len(machine.rows):
        wrong.append(f"{len(rows) - 1} rows, expected {len(machine.rows)}")
    for r, (got, want) in enumerate(zip(rows[1:], machine.rows), start=2):
        for c, text in enumerate(want):
            kind, value, shown = got[c] if c < len(got) else ("", None, "")
            if kind != "float" or abs(float(value) - float(text)) > 1e-9:
                wrong.append(f"row {r} column {c + 1}: {kind or 'empty'} {value or shown!r}, "
                             f"expected the number {text}")
    expect(not wrong, f"Calc reads every cell of {label} as its number",
           "; ".join(wrong[:4]) + (f" (and {len(wrong) - 4} more)" if len(wrong) > 4 else ""))


# --- the files ----------------------------------------------------------------------------

# A valid dump as a simulator would write it, pure ASCII, with its levels written out beside it:
# the checks must pass on it, whatever Kvillar writes.
HAND_DUMP = """\
$date
	2024-01-01 00:00:00 UTC
$end
$version
	hand-written
$end
$comment
	four inputs and a glitch wire
$end
$timescale 1 us $end
$scope module bench $end
$var wire 1 ! DCD $end
$var wire 1 " DSR $end
$var wire 1 # CTS $end
$var wire 1 $ RI $end
$var wire 1 % CTS_glitch $end
$upscope $end
$enddefinitions $end
#0
$dumpvars
0!
1"
0#
0$
0%
$end
#40
1!
#90
0"
1%
#150
0%
1#
#210
1$
0!
#400
"""
HAND_LEVELS = [  # (from us, DCD DSR CTS RI CTS_glitch)
    (0, "01000"), (40, "11000"), (90, "10001"), (150, "10100"), (210, "00110"),
]
HAND_NAMES = INPUTS + ("CTS" + GLITCH_SUFFIX,)


def hand_expected(t):
    levels = [v for since, v in HAND_LEVELS if since <= t][-1]
    return dict(zip(HAND_NAMES, levels))


def check_hand_dump(work, env):
    path = os.path.join(work, "hand.vcd")
    with open(path, "w", encoding="ascii") as f:
        f.write(HAND_DUMP)
    dump = Dump(path)
    times = sorted({t for t, _ in HAND_LEVELS} | {45, 100, 399, 400})
    check_gtkwave("a hand-written dump", path, dump, hand_expected, times, work, env)
    check_sigrok("a hand-written dump", path, dump, dump.end, hand_expected, times, env)


def check_sample_records(work, env):
    """Kvillar's writers' files against Kvillar's own machine table of the same record."""
    files = os.path.join(work, "files")
    os.makedirs(files)
    code, _, err = run([WRITER, files], env, timeout=60)
    if not expect(code == 0, "Kvillar's writers write the sample records", tail(err)):
        return
    for name in ("sweeps", "edges"):
        vcd = os.path.join(files, name + ".vcd")
        dump, table = Dump(vcd), Table(os.path.join(files, name + ".csv"))
        expect(dump.end == table.end, f"{name}.vcd ends at its last sample",
               f"#{dump.end}, the table's last sample at {table.end} us")
        times = table.probe_times()
        check_gtkwave(name + ".vcd", vcd, dump, table.level, times, work, env)
        check_sigrok(name + ".vcd", vcd, dump, table.end, table.level, times, env)
        if name == "sweeps":
            check_sigrok(name + ".vcd", vcd, dump, table.end, table.level, times, env,
                         DOWNSAMPLE)
            check_calc("sweeps-ru.csv (Russian import)", os.path.join(files, "sweeps-ru.csv"),
                       RUSSIAN_IMPORT, table, work, env)
            check_calc("sweeps.csv (English import)", os.path.join(files, "sweeps.csv"),
                       ENGLISH_IMPORT, table, work, env)


# The program's own captures, on the simulation only.
CAPTURES = (
    ("sampled.vcd", ["--sim-inputs", "demo", "--clock", "1", "--samples", "500"]),
    ("edges-capture.vcd", ["--sim-inputs", "demo", "--edges", "--samples", "4"]),
    # Captured into a record file, then exported from it as a dump.
    ("exported.vcd", ["--sim-inputs", "demo", "--clock", "1", "--samples", "500"]),
)


def check_program_dumps(work, env):
    """The dumps `kvillar capture` writes, against what each file itself says."""
    for name, args in CAPTURES:
        path = os.path.join(work, name)
        exported = name.startswith("exported")
        target = path[:-len(".vcd")] + ".kvr" if exported else path
        code, _, err = run([KVILLAR, "capture", "--backend", "sim", *args, "--out", target], env,
                           timeout=60)
        if not expect(code == 0 and os.path.exists(target), f"kvillar capture {' '.join(args)}",
                      f"exit {code}: {tail(err)}"):
            continue
        if exported:
            code, _, err = run([KVILLAR, "export", target, "--format", "vcd", "--out", path], env,
                               timeout=60)
            if not expect(code == 0 and os.path.exists(path), f"kvillar export {target}",
                          f"exit {code}: {tail(err)}"):
                continue
        dump = Dump(path)
        signals = list(dump.names.values())

        def expected(t, dump=dump):
            now = dump.level(t)
            return {name: now.get(name, "?") for name in signals}

        times = dump_probe_times(dump)
        check_gtkwave(f"kvillar's {name}", path, dump, expected, times, work, env)
        check_sigrok(f"kvillar's {name}", path, dump, dump.end, expected, times, env)


def main():
    missing = {tool: package for tool, package in TOOLS.items() if shutil.which(tool) is None}
    for tool, package in missing.items():
        expect(False, f"{tool} is installed",
               f"not found; install the Debian package {package} (scripts/deps.sh does)")
    if not missing:
        with tempfile.TemporaryDirectory(prefix="kvillar-readers-") as work:
            # The readers keep their settings and X authority files here, not in the home
            # folder.
            env = dict(os.environ, HOME=work, TMPDIR=work, LC_ALL="C.UTF-8", LANG="C.UTF-8",
                       QT_QPA_PLATFORM="offscreen")
            env.pop("DISPLAY", None)
            for check in (check_hand_dump, check_sample_records, check_program_dumps):
                check(work, env)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
