#!/usr/bin/env python3
"""Fails when a test names a designed window's control by its number in the design
("SpeedButton9", controls().Label13) rather than by the window's table of names or its
accessors in instrument terms. The tables themselves (analyzer/ui/*_names.h,
generator/ui/*_names.h) are where those names stand, once. A design handler called by its
name (csHiResTimer1Timer) is a handler, not a control."""
import os
import re
import sys

KINDS = ("SpeedButton|Label|Shape|CheckBox|Edit|BitBtn|MaskEdit|UpDown|Bevel|csHiResTimer|"
         "StatusBar|MainMenu|TxD|Com[1-4]|N")
NAMED = re.compile(r'"(?:%s)[0-9]+"|(?:\.|->)(?:%s)[0-9]+\b(?!\w*\()' % (KINDS, KINDS))


def faults(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != "fixture"]
        for name in files:
            if not name.endswith((".cpp", ".h", ".py")) or name == os.path.basename(__file__):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    for m in NAMED.finditer(line):
                        found.append(f"{os.path.relpath(path, root)}:{number}: {m.group(0)}")
    return found


def main():
    found = faults(sys.argv[1])
    for f in found:
        print(f)
    print(f"{len(found)} controls named by their design numbers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
