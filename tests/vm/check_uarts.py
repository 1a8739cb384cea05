#!/usr/bin/env python3
"""Boots the QEMU guest once and checks what kvillar_vm_guest did to the guest's real UARTs."""

import argparse
import os
import shutil
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vm_rig  # noqa: E402

SKIP = 77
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
        accesses = [a for a in self.trace.get(number, []) if (a[1] & 7) != 7]
        return fields, accesses


def fmt(accesses):
    return " ".join(f"{op}:{addr:#x}={value:#04x}" for op, addr, value in accesses)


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
            c.expect(seen == expected, name, f"expected {fmt(expected)}, saw {fmt(seen)}")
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
    base = BASES[port]
    stray = [a for a in seen if a[:2] not in (("w", base + 4), ("r", base + 6))]
    c.expect(not stray, f"{name} addresses", f"accesses besides {base + 4:#x}/{base + 6:#x}: "
             f"{fmt(stray)}")
    for line, (msr, inputs) in lines.items():
        got = int(fields.get(f"msr_{line}", "-1"), 0) & 0xF0
        c.expect(got == msr, f"{name} {line}", f"status {got:#04x}, expected {msr:#04x}")
        c.expect(fields.get(f"in_{line}") == inputs, f"{name} {line} inputs",
                 f"analyzer showed {fields.get(f'in_{line}')}, expected {inputs}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--guest", required=True)
    ap.add_argument("--work-dir", required=True)
    ap.add_argument("--cache-dir", required=True)
    ap.add_argument("--timeout", type=float, default=180)
    args = ap.parse_args()

    qemu = shutil.which("qemu-system-x86_64")
    if qemu is None:
        print("SKIP: qemu-system-x86_64 is not installed (scripts/deps.sh --with-vm installs it)")
        return SKIP
    busybox = shutil.which("busybox") or "/bin/busybox"
    if not os.path.exists(busybox):
        print("FAIL: busybox is not installed (Debian package busybox-static)")
        return 1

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
    if "KVGUEST exit=0" not in result.console:
        print("FAIL: the guest program did not finish cleanly; its console:")
        print(result.console[-4000:])
        return 1

    c = Checks(vm_rig.read_report(result.console), vm_rig.read_trace(result.trace_path))
    for port in (2, 3, 4):
        check_register_sequences(c, "raw", port)
        check_loopback(c, "raw", port)

    print(f"{c.passed} checks passed, {c.failed} failed")
    return 1 if c.failed or result.timed_out else 0


if __name__ == "__main__":
    sys.exit(main())
