"""A small Linux guest under QEMU with four emulated 16550 UARTs.

The kernel comes from Debian's kernel package (downloaded, never installed, cached), the
initramfs is built on the fly from busybox and the guest program with its shared libraries.
COM1 is the guest's console (a file); COM2..COM4 are wired to unix sockets this side listens on.
Every register access QEMU performs on I/O ports is logged, so the exact address/value sequence
of each step of the guest program can be checked here.
"""

import collections
import ctypes
import lzma
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time

UART_BASES = (0x3F8, 0x2F8, 0x3E8, 0x2E8)
# The guest program writes the number of each step it begins to this scratch register, which
# neither the kernel's driver nor the instrument ever touches after boot.
MARKER_PORT = 0x2EF


class RigError(Exception):
    """The rig itself could not be set up (as opposed to a failed check)."""


SKIP = 77  # ctest's skip status: the emulator is not installed


def add_rig_arguments(parser, timeout):
    """The options every rig check takes besides the program it runs in the guest."""
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--cache-dir", required=True)
    parser.add_argument("--timeout", type=float, default=timeout)


def find_tools():
    """(qemu, busybox, 0), or (None, None, status) after saying which of them is missing."""
    qemu = shutil.which("qemu-system-x86_64")
    if qemu is None:
        print("SKIP: qemu-system-x86_64 is not installed (scripts/deps.sh --with-vm installs it)")
        return None, None, SKIP
    busybox = shutil.which("busybox") or "/bin/busybox"
    if not os.path.exists(busybox):
        print("FAIL: busybox is not installed (Debian package busybox-static)")
        return None, None, 1
    return qemu, busybox, 0


def _run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


# ---------------------------------------------------------------------------------------------
# Kernel


def _kernel_package():
    """Name of the kernel image package the linux-image-amd64 metapackage currently points at."""

    def lookup():
        try:
            out = _run(["apt-cache", "depends", "linux-image-amd64"]).stdout
        except (OSError, subprocess.CalledProcessError):
            return None
        m = re.search(r"Depends:\s*(linux-image-\S+-amd64)\b", out)
        return m.group(1) if m else None

    name = lookup()
    if name is None and os.geteuid() == 0:
        # A machine whose package lists were never fetched.
        subprocess.run(["apt-get", "update", "-qq"], capture_output=True)
        name = lookup()
    return name


def _decompress_bzimage(bzimage, vmlinux):
    """Extract the xz-compressed ELF kernel from a bzImage: TCG boots it several seconds faster
    because the guest no longer decompresses itself."""
    data = open(bzimage, "rb").read()
    start = data.find(b"\xfd7zXZ\x00")
    if start < 0:
        raise RigError(f"{bzimage}: no xz payload found")
    elf = lzma.LZMADecompressor(format=lzma.FORMAT_XZ).decompress(data[start:])
    if not elf.startswith(b"\x7fELF"):
        raise RigError(f"{bzimage}: xz payload is not an ELF kernel")
    tmp = f"{vmlinux}.{os.getpid()}.part"
    with open(tmp, "wb") as f:
        f.write(elf)
    os.replace(tmp, vmlinux)


def fetch_kernel(cache_dir):
    """Path of an uncompressed kernel, downloading and unpacking the package once per version."""
    os.makedirs(cache_dir, exist_ok=True)
    package = _kernel_package()
    if package is None:
        cached = sorted(p for p in os.listdir(cache_dir) if p.startswith("vmlinux-"))
        if cached:
            return os.path.join(cache_dir, cached[-1])
        raise RigError(
            "apt-cache names no linux-image-*-amd64 package for linux-image-amd64 "
            "(run apt-get update, or check the apt sources)")
    version = package[len("linux-image-"):]
    vmlinux = os.path.join(cache_dir, f"vmlinux-{version}")
    if os.path.exists(vmlinux):
        return vmlinux

    work = tempfile.mkdtemp(prefix="download-", dir=cache_dir)
    try:
        _download_and_unpack(package, version, work, vmlinux)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for old in os.listdir(cache_dir):
        if old.startswith("vmlinux-") and os.path.join(cache_dir, old) != vmlinux:
            os.unlink(os.path.join(cache_dir, old))  # a kernel Debian has since replaced
    return vmlinux


def _download_and_unpack(package, version, work, vmlinux):
    try:
        _run(["apt-get", "download", package], cwd=work)
    except subprocess.CalledProcessError as e:
        raise RigError(f"apt-get download {package} failed: {e.stderr.strip()}") from e
    debs = [p for p in os.listdir(work) if p.endswith(".deb")]
    if not debs:
        raise RigError(f"apt-get download {package} produced no .deb")
    # Only the kernel image is needed: the 8250 driver and ioperm are built in.
    fsys = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", debs[0]], cwd=work,
                            stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "--wildcards", "./boot/vmlinuz-*"], cwd=work, stdin=fsys.stdout,
                   check=True)
    fsys.stdout.close()
    if fsys.wait() != 0:
        raise RigError(f"dpkg-deb could not unpack {debs[0]}")
    _decompress_bzimage(os.path.join(work, "boot", f"vmlinuz-{version}"), vmlinux)


# ---------------------------------------------------------------------------------------------
# Initramfs


class Initramfs:
    """A newc cpio archive assembled in memory."""

    def __init__(self):
        self._entries = []  # (name, mode, data)
        self._dirs = set()
        self._files = set()

    def _parent_dirs(self, name):
        parts = name.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            d = "/".join(parts[:i])
            if d not in self._dirs:
                self._dirs.add(d)
                self._entries.append((d, stat.S_IFDIR | 0o755, b""))

    def add_dir(self, name):
        name = name.strip("/")
        self._parent_dirs(name + "/x")

    def add_file(self, name, data, mode=0o755):
        name = name.strip("/")
        if name in self._files:
            return
        self._parent_dirs(name)
        self._files.add(name)
        self._entries.append((name, stat.S_IFREG | mode, data))

    def add_symlink(self, name, target):
        name = name.strip("/")
        if name in self._files:
            return
        self._parent_dirs(name)
        self._files.add(name)
        self._entries.append((name, stat.S_IFLNK | 0o777, target.encode()))

    def add_host_file(self, host_path, name=None):
        """A host file; a symlinked shared library is stored under both names."""
        name = name or host_path
        real = os.path.realpath(host_path)
        if real != os.path.abspath(host_path) and name == host_path:
            self.add_symlink(name, real)
            name = real
        with open(real, "rb") as f:
            self.add_file(name, f.read(), os.stat(real).st_mode & 0o777)

    def add_program(self, host_path, name):
        """An executable and every shared library it loads, at their host paths."""
        self.add_host_file(host_path, name)
        out = subprocess.run(["ldd", host_path], capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.search(r"(/\S+)\s+\(0x", line)
            if m:
                self.add_host_file(m.group(1))

    def write(self, path):
        def pad(n):
            return b"\0" * ((4 - n % 4) % 4)

        with open(path, "wb") as f:
            ino = 1
            for name, mode, data in self._entries + [("TRAILER!!!", 0, b"")]:
                nameb = name.encode() + b"\0"
                nlink = 2 if stat.S_ISDIR(mode) else 1
                hdr = "070701" + "".join(
                    f"{v:08X}" for v in (ino, mode, 0, 0, nlink, 0, len(data), 0, 0, 0, 0,
                                         len(nameb), 0))
                f.write(hdr.encode() + nameb + pad(110 + len(nameb)) + data + pad(len(data)))
                ino += 1


INIT_SCRIPT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
echo KVGUEST start
# The report goes to a file first, so the console UART stays quiet while the program runs.
timeout -s KILL {guest_timeout} /kvillar_vm_guest >/tmp/report 2>&1
echo KVGUEST exit=$?
# Then as a user of the serial ports' group (dialout, as on Debian), without capabilities.
chgrp 20 /dev/ttyS1 /dev/ttyS2 /dev/ttyS3
chmod 660 /dev/ttyS1 /dev/ttyS2 /dev/ttyS3
timeout -s KILL {guest_timeout} /kvillar_vm_guest --user 1000:20 >/tmp/user-report 2>&1
echo KVGUEST user_exit=$?
cat /tmp/report /tmp/user-report
echo KVGUEST end
poweroff -f
"""


def build_initramfs(path, guest_program, busybox, guest_timeout):
    rd = Initramfs()
    for d in ("bin", "dev", "proc", "sys", "tmp"):
        rd.add_dir(d)
    rd.add_program(busybox, "bin/busybox")  # busybox-static needs nothing more
    rd.add_file("init", INIT_SCRIPT.format(guest_timeout=guest_timeout).encode())
    rd.add_program(guest_program, "kvillar_vm_guest")
    rd.write(path)


# ---------------------------------------------------------------------------------------------
# Boot


class _SocketSink(threading.Thread):
    """Listens on a unix socket for QEMU's connection and keeps every byte that arrives."""

    def __init__(self, path):
        super().__init__(daemon=True)
        if os.path.exists(path):
            os.unlink(path)
        self.path = path
        self.data = bytearray()
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._listener.listen(1)
        self._listener.settimeout(1.0)
        self._finished = threading.Event()

    def run(self):
        conn = None
        while conn is None and not self._finished.is_set():
            try:
                conn, _ = self._listener.accept()
            except socket.timeout:
                continue
        if conn is None:
            return
        with conn:
            conn.settimeout(0.2)
            while True:
                try:
                    chunk = conn.recv(65536)
                except socket.timeout:
                    if self._finished.is_set():
                        break
                    continue
                if not chunk:
                    break
                self.data += chunk

    def finish(self):
        self._finished.set()
        self.join(5)
        self._listener.close()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


class BootResult:
    def __init__(self, console, sockets, trace_path, seconds, timed_out):
        self.console = console  # text of COM1
        self.sockets = sockets  # COM number -> bytes received from the guest
        self.trace_path = trace_path
        self.seconds = seconds
        self.timed_out = timed_out


def _own_group_dying_with_parent():
    """In QEMU's child before exec: a process group of its own, so that it and anything it
    starts are killed together, and SIGKILL should this side die without cleaning up."""
    os.setsid()
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


def boot(qemu, kernel, initrd, work_dir, timeout):
    """Boots the guest once, waits for it to power off (or kills it after timeout seconds)."""
    console_path = os.path.join(work_dir, "console.log")
    trace_path = os.path.join(work_dir, "trace.log")
    for p in (console_path, trace_path):
        if os.path.exists(p):
            os.unlink(p)
    # Unix socket paths are short-lived and limited to 108 bytes: keep them out of deep build
    # trees.
    socket_dir = tempfile.mkdtemp(prefix="kvillar-vm-")
    sinks = {n: _SocketSink(os.path.join(socket_dir, f"com{n}.sock")) for n in (2, 3, 4)}
    for s in sinks.values():
        s.start()

    cmd = [qemu, "-accel", "tcg", "-M", "pc", "-m", "512", "-smp", "1", "-nodefaults",
           "-no-user-config", "-display", "none", "-vga", "none", "-no-reboot",
           "-kernel", kernel, "-initrd", initrd,
           "-append", "console=ttyS0 quiet panic=-1 mitigations=off",
           "-chardev", f"file,id=com1,path={console_path}", "-serial", "chardev:com1"]
    for n, s in sinks.items():
        cmd += ["-chardev", f"socket,id=com{n},path={s.path}", "-serial", f"chardev:com{n}"]
    cmd += ["-monitor", "none", "-trace", "memory_region_ops_*", "-D", trace_path]

    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, preexec_fn=_own_group_dying_with_parent)
    timed_out = False
    # ctest ends a test that runs too long with SIGTERM: take the machine down with us.
    previous = {sig: signal.signal(sig, _raise_exit) for sig in (signal.SIGTERM, signal.SIGHUP)}
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            out, _ = proc.communicate()
        for sig, handler in previous.items():
            signal.signal(sig, handler)
        for s in sinks.values():
            s.finish()
        shutil.rmtree(socket_dir, ignore_errors=True)
    seconds = time.monotonic() - start
    if proc.returncode not in (0, -signal.SIGKILL) or (not timed_out and not os.path.exists(
            console_path)):
        raise RigError(f"qemu failed (exit {proc.returncode}): {out.decode(errors='replace')}")
    console = open(console_path, "rb").read().decode(errors="replace") if os.path.exists(
        console_path) else ""
    return BootResult(console, {n: bytes(s.data) for n, s in sinks.items()}, trace_path, seconds,
                      timed_out)


# ---------------------------------------------------------------------------------------------
# What the guest reported and what QEMU saw


_TRACE_LINE = re.compile(r"memory_region_ops_(read|write) cpu \S+ mr \S+ addr (0x[0-9a-f]+) "
                         r"value (0x[0-9a-f]+) size \d+ name '([^']*)'")

# One register access: op 'r' or 'w', the I/O port, the value, the register it reached (the
# divisor latch or not decided by the line control in force) and the UART's divisor latch and
# line control and modem control at that moment.
Access = collections.namedtuple("Access", "op addr value reg divisor lcr mcr")

_REGISTERS = {
    ("w", 0): "THR", ("r", 0): "RBR", (None, 1): "IER", ("r", 2): "IIR", ("w", 2): "FCR",
    (None, 3): "LCR", (None, 4): "MCR", (None, 5): "LSR", (None, 6): "MSR", (None, 7): "SCR",
}


def _base_of(addr):
    for b in UART_BASES:
        if b <= addr < b + 8:
            return b
    return None


def read_trace(trace_path):
    """UART register accesses grouped by the guest's steps: {step: [Access, ...]}. Accesses
    outside any step (boot, set-up between steps) are under step 0."""
    steps = {0: []}
    current = 0
    uarts = {b: {"lcr": 0, "dll": 0, "dlm": 0, "mcr": 0} for b in UART_BASES}
    with open(trace_path, errors="replace") as f:
        for line in f:
            m = _TRACE_LINE.search(line)
            if not m:
                continue
            addr = int(m.group(2), 16)
            base = _base_of(addr)
            if base is None:
                continue
            op = "r" if m.group(1) == "read" else "w"
            value = int(m.group(3), 16)
            if op == "w" and addr == MARKER_PORT:
                current = value
                steps.setdefault(current, [])
                continue
            u = uarts[base]
            offset = addr - base
            dlab = bool(u["lcr"] & 0x80)
            if dlab and offset in (0, 1):
                reg = "DLL" if offset == 0 else "DLM"
            else:
                reg = _REGISTERS.get((op, offset)) or _REGISTERS[(None, offset)]
            if op == "w":
                if reg in ("LCR", "MCR", "DLL", "DLM"):
                    u[reg.lower()] = value
            divisor = u["dlm"] * 256 + u["dll"]
            steps[current].append(Access(op, addr, value, reg, divisor, u["lcr"], u["mcr"]))
    return steps


def read_report(console):
    """The guest program's lines 'KV <step> <name> key=value ...' as {name: (step, {key: value})}."""
    report = {}
    for line in console.splitlines():
        parts = line.strip().split()
        if len(parts) < 3 or parts[0] != "KV" or not parts[1].isdigit():
            continue
        fields = dict(p.split("=", 1) for p in parts[3:] if "=" in p)
        report[parts[2]] = (int(parts[1]), fields)
    return report
