#!/usr/bin/env python3
"""What `cmake --install` and `cpack -G DEB` make of the build: the files validate, the man pages
render without warnings (English the default page, Russian for Russian locales), a value change dump resolves to Kvillar's MIME type and opens with it,
the package holds what it should, grants no capabilities, leaves the MIME and desktop databases
to dpkg's triggers, has its library dependencies computed, lintian finds no error and no
warning in it, and its program runs from the unpacked tree: on a display its windows have the
class the desktop entry names and the icon."""

import argparse
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from process_group import run_in_own_group as run_group  # noqa: E402

import xml.etree.ElementTree as ElementTree

APP_ID = "org.kvillar.Kvillar"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ENV = dict(os.environ, LANGUAGE="", LC_ALL="C.UTF-8", LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen")
TOOLS = {"desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream",
         "man": "man-db", "groff": "groff-base", "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev",
         "update-mime-database": "shared-mime-info",
         "update-desktop-database": "desktop-file-utils", "gio": "libglib2.0-bin",
         "lintian": "lintian", "xvfb-run": "xvfb", "xwininfo": "x11-utils", "xprop": "x11-utils"}
# The man pages by the folder they are installed in: English is the default page.
MAN_PAGES = {"man1": "kvillar.en.1", "ru/man1": "kvillar.1"}
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
# The Debian packages whose dpkg triggers update a database from the folder the package fills.
TRIGGERS = {"shared-mime-info": "/usr/share/mime/packages",
            "desktop-file-utils": "/usr/share/applications"}

failed = 0
passed = 0


def expect(ok, name, detail=""):
    global failed, passed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name}: {detail}")


def run(cmd, env=ENV, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, env=env, **kw)


def installed_files(prefix):
    return {
        f"{prefix}/bin/kvillar",
        f"{prefix}/share/applications/{APP_ID}.desktop",
        f"{prefix}/share/metainfo/{APP_ID}.metainfo.xml",
        f"{prefix}/share/mime/packages/{APP_ID}.xml",
        f"{prefix}/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
        f"{prefix}/share/man/man1/kvillar.1.gz",
        f"{prefix}/share/man/ru/man1/kvillar.1.gz",
        f"{prefix}/share/doc/kvillar/copyright",
        f"{prefix}/share/doc/kvillar/changelog.Debian.gz",
        f"{prefix}/share/lintian/overrides/kvillar",
    } | {f"{prefix}/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}


def desktop_keys(path):
    return dict(line.rstrip("\n").split("=", 1) for line in open(path, encoding="utf-8")
                if "=" in line and not line.startswith("#"))


def check_entries(packaging, mime_types):
    """The desktop entry takes a file and offers itself for the types; the metainfo says so."""
    keys = desktop_keys(f"{packaging}/{APP_ID}.desktop")
    expect(keys.get("Exec") == "kvillar %f", "the desktop entry takes a file", keys.get("Exec"))
    expect(all(t in keys.get("MimeType", "").split(";") for t in mime_types),
           "the desktop entry's MIME types", keys.get("MimeType"))
    metainfo = ElementTree.parse(f"{packaging}/{APP_ID}.metainfo.xml").getroot()
    media = [m.text for m in metainfo.findall("provides/mediatype")]
    expect(media == mime_types, "the metainfo provides the MIME types", media)


def check_file_association(prefix, work, mime_type, record_type):
    """A copy of the installed tree, its MIME and desktop databases built as dpkg's triggers
    build them, with the base database beside it: Kvillar's own dumps and other tools' resolve
    to the type by name or, without one, by content, and the type opens with Kvillar."""
    tree = os.path.join(work, "association")
    shutil.copytree(prefix, tree, symlinks=True)
    share = os.path.join(tree, "share")
    base = "/usr/share/mime/packages/freedesktop.org.xml"
    if os.path.isfile(base):
        shutil.copy(base, os.path.join(share, "mime", "packages"))
    env = dict(ENV, XDG_DATA_DIRS=share, XDG_DATA_HOME=os.path.join(work, "home"),
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_CONFIG_DIRS=os.path.join(work, "config"),
               PATH=os.path.join(tree, "bin") + os.pathsep + ENV.get("PATH", ""))
    p = run(["update-mime-database", os.path.join(share, "mime")], env=env)
    expect(p.returncode == 0 and not p.stderr.strip(), "update-mime-database", p.stderr)
    p = run(["update-desktop-database", os.path.join(share, "applications")], env=env)
    expect(p.returncode == 0, "update-desktop-database", p.stderr)

    files = os.path.join(work, "dumps")
    os.makedirs(files)
    own = os.path.join(files, "capture.vcd")
    p = run([os.path.join(tree, "bin", "kvillar"), "capture", "--backend", "sim", "--clock", "1",
             "--samples", "5", "--out", own], env=env, timeout=60)
    expect(p.returncode == 0 and os.path.isfile(own), "the installed kvillar writes a dump",
           p.stderr)
    dump = open(own, encoding="utf-8").read() if os.path.isfile(own) else ""
    record = os.path.join(files, "capture.kvr")
    p = run([os.path.join(tree, "bin", "kvillar"), "capture", "--backend", "sim", "--clock", "1",
             "--samples", "5", "--out", record], env=env, timeout=60)
    expect(p.returncode == 0 and os.path.isfile(record), "the installed kvillar writes a record",
           p.stderr)
    record_bytes = open(record, "rb").read() if os.path.isfile(record) else b""
    unnamed = os.path.join(files, "recording")
    with open(unnamed, "wb") as f:
        f.write(record_bytes)
    for path in (record, unnamed):
        p = run(["gio", "info", "-a", "standard::content-type", path], env=env)
        found = re.search(r"standard::content-type: (\S+)", p.stdout)
        got = found.group(1) if found else p.stdout + p.stderr
        expect(got == record_type, f"{os.path.basename(path)} resolves to {record_type}", got)
    # Name, content (None: as written above), the type it resolves to.
    samples = [("capture.vcd", None, mime_type), ("CAPTURE.VCD", dump, mime_type),
               ("capture", dump, mime_type),
               ("simulation", "\ufeff\n$version Icarus Verilog $end\n$timescale 1ns $end\n",
                mime_type),
               ("other.vcd", "hello\n", mime_type), ("notes", "plain notes\n", "text/plain")]
    for name, content, expected in samples:
        path = os.path.join(files, name)
        if content is not None:
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        p = run(["gio", "info", "-a", "standard::content-type", path], env=env)
        found = re.search(r"standard::content-type: (\S+)", p.stdout)
        got = found.group(1) if found else p.stdout + p.stderr
        expect(got == expected, f"{name} resolves to {expected}", got)
    for t in (mime_type, record_type):
        p = run(["gio", "mime", t], env=env)
        registered = p.stdout.partition("Registered applications:")[2].partition("Recommended")[0]
        expect(f"{APP_ID}.desktop" in registered.split(), f"{t} opens with Kvillar",
               p.stdout + p.stderr)




def probe_window(program, work):
    """Run under xvfb-run: starts the program on the simulation, waits for its main window and
    prints what X knows of it as JSON (the program's standard error with it), then ends it."""
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(ENV, QT_QPA_PLATFORM="xcb", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=runtime)
    log = os.path.join(work, "program.log")
    with open(log, "w") as errors:
        p = subprocess.Popen([program, "--backend", "sim"], env=env, stdin=subprocess.DEVNULL,
                             stdout=errors, stderr=errors)
    found = {}
    try:
        for _ in range(150):
            tree = run(["xwininfo", "-root", "-tree"]).stdout
            m = re.search(r"^\s*(0x[0-9a-f]+) \"Квиллар\"", tree, re.M)
            if m:
                props = run(["xprop", "-id", m.group(1), "WM_CLASS", "_NET_WM_ICON"]).stdout
                wm_class = re.search(r'^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props, re.M)
                found = {"wm_class": list(wm_class.groups()) if wm_class else None,
                         "icon": bool(re.search(r"^\s*Icon \(\d+ x \d+\)", props, re.M))}
                break
            if p.poll() is not None:
                break
            time.sleep(0.2)
    finally:
        if p.poll() is None:
            p.terminate()
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    found["stderr"] = open(log, errors="replace").read()
    print(json.dumps(found))


def check_window(program, packaging, work):
    """The windows of the packaged program on a (virtual) display: their WM_CLASS class is the
    desktop entry's StartupWMClass, so a dock groups them with the launcher, and they carry the
    icon; Qt's own translations were found."""
    probe = os.path.join(work, "window")
    os.makedirs(probe)
    code, out, err = run_group(["xvfb-run", "-a", sys.executable, os.path.abspath(__file__),
                                "--probe-window", program, "--work-dir", probe],
                               dict(ENV, HOME=probe, TMPDIR=probe), timeout=120)
    try:
        found = json.loads(out.strip().splitlines()[-1])
    except (ValueError, IndexError):
        expect(False, "the window on a display", f"{code} {out[-500:]} {err[-500:]}")
        return
    keys = desktop_keys(f"{packaging}/{APP_ID}.desktop")
    wm_class = found.get("wm_class")
    expect(wm_class is not None and wm_class[1] == keys.get("StartupWMClass"),
           "WM_CLASS is the desktop entry's StartupWMClass",
           f"{wm_class} against {keys.get('StartupWMClass')}; {found.get('stderr', '')[-500:]}")
    expect(found.get("icon"), "the window has the icon", found)
    expect("qt6-translations-l10n" not in found.get("stderr", ""), "Qt's translations are found",
           found.get("stderr"))


def check_lintian(deb):
    """lintian: no error and no warning (the package's overrides each say why a tag is wrong
    for it)."""
    p = run(["lintian", "--fail-on", "error,warning", "--display-info", "--tag-display-limit", "0",
             deb])
    print("lintian:\n" + (p.stdout.rstrip() or "(nothing to say)"))
    tags = [line for line in p.stdout.splitlines() if re.match(r"[EW]: ", line)]
    expect(p.returncode == 0 and not tags, "lintian: no error and no warning",
           f"status {p.returncode}\n{p.stdout}{p.stderr}")


def check_triggers(paths):
    """The package fills the folders whose dpkg triggers rebuild the MIME and desktop
    databases, so it needs no maintainer script for them."""
    for package, folder in TRIGGERS.items():
        expect(any(x.startswith(folder + "/") for x in paths), f"a file in {folder}",
               sorted(paths))
        triggers = f"/var/lib/dpkg/info/{package}.triggers"
        text = open(triggers).read() if os.path.isfile(triggers) else ""
        expect(re.search(rf"^interest(-noawait)?\s+{re.escape(folder)}\s*$", text, re.M),
               f"{package} is triggered by {folder}", text or f"no {triggers}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source-dir")
    ap.add_argument("--build-dir")
    ap.add_argument("--work-dir", required=True)
    ap.add_argument("--probe-window", metavar="PROGRAM", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.probe_window:
        probe_window(args.probe_window, args.work_dir)
        return 0
    if not args.source_dir or not args.build_dir:
        ap.error("--source-dir and --build-dir are required")
    missing = [f"{t} ({p})" for t, p in TOOLS.items() if shutil.which(t) is None]
    if missing:
        print("FAIL: not installed: " + ", ".join(missing) + "; scripts/deps.sh installs them")
        return 1
    packaging = os.path.join(args.source_dir, "packaging")
    shutil.rmtree(args.work_dir, ignore_errors=True)
    os.makedirs(args.work_dir)

    p = run(["desktop-file-validate", f"{packaging}/{APP_ID}.desktop"])
    expect(p.returncode == 0 and not (p.stdout + p.stderr).strip(), "desktop-file-validate",
           p.stdout + p.stderr)
    p = run(["appstreamcli", "validate", "--no-net", f"{packaging}/{APP_ID}.metainfo.xml"])
    expect(p.returncode == 0, "appstreamcli validate", p.stdout + p.stderr)
    mime_types = [t.get("type") for t in ElementTree.parse(f"{packaging}/{APP_ID}.mime.xml")
                  .getroot().findall(f"{MIME_NS}mime-type")]
    # The dump's type, then the record file's.
    expect(len(mime_types) == 2, "two MIME types", mime_types)
    mime_type = mime_types[0] if mime_types else ""
    record_type = mime_types[1] if len(mime_types) > 1 else ""
    check_entries(packaging, mime_types)
    for page in MAN_PAGES.values():
        p = run(["man", "--warnings", "-l", f"{packaging}/{page}"])
        expect(p.returncode == 0 and not p.stderr.strip() and "kvillar generate" in p.stdout,
               f"man --warnings {page}", p.stderr)
        p = run(["groff", "-ww", "-z", "-k", "-man", "-Tutf8", f"{packaging}/{page}"])
        expect(p.returncode == 0 and not p.stderr.strip(), f"groff -ww {page}", p.stderr)

    # cmake --install into a scratch prefix.
    prefix = os.path.join(args.work_dir, "prefix")
    p = run(["cmake", "--install", args.build_dir, "--prefix", prefix])
    expect(p.returncode == 0, "cmake --install", p.stdout + p.stderr)
    absent = sorted(f for f in installed_files(prefix) if not os.path.isfile(f))
    expect(not absent, "installed files", f"missing: {absent}")
    for folder, page in MAN_PAGES.items():
        installed = f"{prefix}/share/man/{folder}/kvillar.1.gz"
        if os.path.isfile(installed):
            with gzip.open(installed, "rt", encoding="utf-8") as f:
                text = f.read()
            expect(text == open(f"{packaging}/{page}", encoding="utf-8").read(),
                   f"{folder} holds {page}", text[:200])
    for s in ICON_SIZES:
        png = f"{prefix}/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png"
        if os.path.isfile(png):
            head = open(png, "rb").read(24)
            size = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
            expect(head[:8] == b"\x89PNG\r\n\x1a\n" and size == (s, s), f"icon {s}x{s}",
                   f"{size}")
    if not absent:
        check_file_association(prefix, args.work_dir, mime_type, record_type)

    # cpack -G DEB.
    packages = os.path.join(args.work_dir, "deb")
    p = run(["cpack", "-G", "DEB", "--config", os.path.join(args.build_dir, "CPackConfig.cmake"),
             "-B", packages])
    debs = glob.glob(os.path.join(packages, "kvillar_*.deb"))
    expect(p.returncode == 0 and len(debs) == 1, "cpack -G DEB", p.stdout[-2000:] + p.stderr)
    if not debs:
        return report()
    deb = debs[0]
    listing = run(["dpkg-deb", "-c", deb]).stdout
    paths = {line.split()[-1].lstrip(".") for line in listing.splitlines() if line.strip()}
    absent = sorted(installed_files("/usr") - paths)
    expect(not absent, "dpkg-deb -c", f"missing: {absent}\n{listing}")
    modes = [line.split()[0] for line in listing.splitlines() if line.strip()]
    expect(not any(m[3] in "sS" or m[6] in "sS" for m in modes), "no setuid or setgid file",
           listing)
    check_triggers(paths)
    strays = sorted(x for x in paths if re.search(r"test|bench|\.a$|/include/", x))
    expect(not strays, "nothing but the program's files", f"{strays}")
    depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
    expect("libqt6widgets6" in depends and "libcap2" in depends and "libc6" in depends,
           "dependencies computed", depends)
    # The faces the windows are drawn with, and Qt's own translations for its dialogs.
    names = {d.strip().split()[0] for d in depends.split(",") if d.strip()}
    expect({"fonts-liberation2", "fonts-dejavu-core"} <= names, "the fonts are dependencies",
           depends)
    recommends = run(["dpkg-deb", "-f", deb, "Recommends"]).stdout
    expect("qt6-translations-l10n" in recommends, "Qt's translations recommended", recommends)
    expect("rtkit" in recommends, "RealtimeKit recommended (real time for an ordinary user)",
           recommends)
    check_lintian(deb)
    description = run(["dpkg-deb", "-f", deb, "Description"]).stdout.splitlines()
    expect(len(description) > 1 and all(re.match(r" \S", line) for line in description[1:]),
           "the long description is one paragraph (no line shown verbatim)", description)
    control = os.path.join(args.work_dir, "control")
    run(["dpkg-deb", "-e", deb, control])
    scripts = "".join(open(os.path.join(control, f), errors="replace").read()
                      for f in ("preinst", "postinst") if os.path.exists(os.path.join(control, f)))
    expect("setcap" not in scripts and "chmod" not in scripts, "grants no capabilities", scripts)

    unpacked = os.path.join(args.work_dir, "x")
    run(["dpkg", "-x", deb, unpacked])
    program = os.path.join(unpacked, "usr", "bin", "kvillar")
    p = run([program, "--help"], timeout=30)
    expect(p.returncode == 0 and "Команды" in p.stdout and "--backend" in p.stdout,
           "packaged --help", f"{p.returncode} {p.stdout[-300:]} {p.stderr}")
    p = run([program, "generate", "--help"], timeout=30)
    expect(p.returncode == 0 and p.stdout.startswith("Использование: kvillar generate"),
           "packaged generate --help", p.stdout[:200] + p.stderr)
    check_window(program, packaging, args.work_dir)
    return report()


def report():
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
