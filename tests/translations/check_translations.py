#!/usr/bin/env python3
"""Every text of the program has its translation in every .ts of translations/.

lupdate reads the program's sources into a copy of each .ts (the committed file is not touched);
the check fails on a text lupdate adds (new), one it leaves unfinished, one it marks vanished
(the .ts translates a text no source has any more: the source was changed, and the text it has
now goes untranslated), a translation that is empty, and one that drops or adds a %1 of its
source.

usage: check_translations.py LUPDATE SOURCES_LIST TS_FILE... -- LUPDATE_OPTIONS...
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HINT = ("to fix: cmake --build BUILD --target update_translations, then translate every "
        "message marked unfinished in the .ts (Qt Linguist or an editor) and remove the "
        "type=\"unfinished\" mark; see the README's \"Translations\"")


def messages(path):
    """{(context, source): (translation element, message element)} of a .ts file."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name", "")
        for message in context.iter("message"):
            found[(name, message.findtext("source", ""))] = message
    return found


def translations_of(message):
    translation = message.find("translation")
    if translation is None:
        return []
    forms = translation.findall("numerusform")
    return [f.text or "" for f in forms] if forms else [translation.text or ""]


def placeholders(text):
    return sorted(set(re.findall(r"%\d", text)))


def check(lupdate, sources, ts, options, work):
    problems = []
    copy = os.path.join(work, os.path.basename(ts))
    shutil.copyfile(ts, copy)
    run = subprocess.run([lupdate, *options, f"@{sources}", "-ts", copy],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return [f"lupdate failed ({run.returncode}): {run.stderr.strip()}"]
    before = messages(ts)
    for (context, source), message in messages(copy).items():
        where = f"{context}: «{source}»"
        kind = message.find("translation").get("type", "") \
            if message.find("translation") is not None else "unfinished"
        if kind in ("vanished", "obsolete"):
            problems.append(f"vanished (no source has it; its source was changed?): {where}")
        elif kind == "unfinished":
            problems.append(("unfinished: " if (context, source) in before else "new: ") + where)
        elif any(not t.strip() for t in translations_of(message)):
            problems.append(f"no translation: {where}")
        else:
            for t in translations_of(message):
                if placeholders(t) != placeholders(source):
                    problems.append(f"placeholders {placeholders(t)} instead of "
                                    f"{placeholders(source)}: {where} -> «{t}»")
    return problems


def main():
    split = sys.argv.index("--")
    lupdate, sources, *ts_files = sys.argv[1:split]
    options = sys.argv[split + 1:]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for ts in ts_files:
            problems = check(lupdate, sources, ts, options, work)
            for p in problems:
                print(f"{os.path.basename(ts)}: {p}")
            print(f"{os.path.basename(ts)}: {len(messages(ts))} messages, "
                  f"{len(problems)} problems")
            failed = failed or bool(problems)
    if failed:
        print(HINT)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
