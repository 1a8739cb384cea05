#!/usr/bin/env python3
"""Fails when a target includes a header of a library it does not use.

Reads the targets the build wrote (name, kind, source directory, sources, the libraries it
links and those its users get with it) and every #include "..." of each target's sources and of
the headers it owns. A header belongs to the library that lists it or its .cpp among its
sources, else to the one library of its directory (the deepest directory wins). A target may
include its own headers and those of the libraries it links, directly or through what they pass
on (PUBLIC or INTERFACE). <Q...> headers need a Qt library in the same way, <gtest/...> GoogleTest.
Also: nothing in core/ includes a feature (analyzer/, generator/, portcheck/), the widgets or app/;
and no target reaches, through any chain of links, a library that NEVER_LINKED forbids it.
Given a third argument (the README), its diagram must show the program's targets and every link
between them, and no other: a node's label starts with its target's name.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
ABOVE_CORE = ("analyzer/", "generator/", "portcheck/", "widgets/", "app/")
# The layers by folder, and the links that must never exist between them (through any chain).
LAYER_FOLDERS = {
    "the core": ("core/",),
    "an engine": ("analyzer/engine/", "generator/engine/", "generator/serial/", "portcheck/engine/"),
    "a command": ("app/cli/",),
    "a feature": ("analyzer/", "generator/", "portcheck/"),
    "a window library": ("analyzer/ui/", "generator/ui/", "portcheck/ui/", "widgets/"),
}
NEVER_LINKED = [
    ("a command", "a window library"),
    ("an engine", "a window library"),
    ("the core", "a feature"),
    ("the core", "a window library"),
]
LIBRARY_KINDS = {"STATIC_LIBRARY", "SHARED_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def split_list(value):
    return [v for v in value.split(";") if v] if value else []


def clean_lib(name):
    m = re.fullmatch(r"\$<LINK_ONLY:(.+)>", name)
    return m.group(1) if m else name


MERMAID = re.compile(r"```mermaid\n(.*?)```", re.S)
NODE = re.compile(r'^\s*(\w+)\["(\w+)')
EDGE = re.compile(r"^\s*([\w\s&]+?)\s*-->\s*([\w\s&]+?)\s*$")


def diagram_links(readme):
    """The target names and links that the README's diagram shows."""
    with open(readme, encoding="utf-8") as f:
        block = MERMAID.search(f.read())
    names, links = {}, set()
    for line in block.group(1).splitlines() if block else []:
        node = NODE.match(line)
        if node:
            names[node.group(1)] = node.group(2)
            continue
        edge = EDGE.match(line)
        if edge:
            for a in edge.group(1).split("&"):
                for b in edge.group(2).split("&"):
                    links.add((a.strip(), b.strip()))
    shown = {(names.get(a, a), names.get(b, b)) for a, b in links}
    return set(names.values()), shown


def main():
    targets_file, root = sys.argv[1], os.path.realpath(sys.argv[2])
    readme = sys.argv[3] if len(sys.argv) > 3 else None
    targets = {t["name"]: t for t in load(targets_file)}
    for t in targets.values():
        t["dir"] = os.path.join(root, t["dir"])
        t["sources"] = [os.path.realpath(s if os.path.isabs(s) else os.path.join(t["dir"], s))
                        for s in split_list(t["sources"])]
        t["links"] = [clean_lib(l) for l in split_list(t["links"])]
        # A PRIVATE library of a static one is linked into its users, not used by them.
        t["passes"] = [l for l in split_list(t["passes"]) if not l.startswith("$<LINK_ONLY:")]
        if t["kind"] == "INTERFACE_LIBRARY":  # what it passes on is all it uses
            t["links"] = t["passes"]

    def rel(path):
        return os.path.relpath(path, root)

    # Owner of each header inside the tree.
    owner = {}
    for t in targets.values():
        if t["kind"] not in LIBRARY_KINDS:
            continue
        for s in t["sources"]:
            stem, ext = os.path.splitext(s)
            if ext == ".h":
                owner[rel(s)] = t["name"]
            elif os.path.exists(stem + ".h"):
                owner.setdefault(rel(stem + ".h"), t["name"])
    dir_libraries = {}
    for t in targets.values():
        if t["kind"] in LIBRARY_KINDS and t["sources"]:
            dir_libraries.setdefault(rel(t["dir"]), []).append(t["name"])

    problems = []

    def owner_of(header):
        if header in owner:
            return owner[header]
        if header.startswith(("tests/", "bench/")):
            return None  # a test's or a benchmark's own header
        d = os.path.dirname(header)
        while d:
            libs = dir_libraries.get(d)
            if libs:
                if len(libs) == 1:
                    return libs[0]
                problems.append(f"{header}: in a directory of several libraries "
                                f"({', '.join(sorted(libs))}) and listed by none")
                return None
            d = os.path.dirname(d)
        return None  # outside every library: a test's or a benchmark's own header

    def usable(name):
        # The target itself, what it links, and what those pass on to their users.
        seen, todo = {name}, list(targets[name]["links"]) if name in targets else []
        while todo:
            lib = todo.pop()
            if lib in seen:
                continue
            seen.add(lib)
            if lib in targets:
                todo.extend(targets[lib]["passes"])
        return seen

    def files_of(t):
        files = set(t["sources"])
        if t["kind"] in LIBRARY_KINDS:
            files |= {os.path.join(root, h) for h, o in owner.items() if o == t["name"]}
        return files

    # Headers no target lists belong to the library of their directory.
    for dirpath, dirnames, names in os.walk(root):
        if dirpath == root:  # build trees and hidden directories are not the sources
            dirnames[:] = [d for d in dirnames if not d.startswith(("build", "."))]
        for n in names:
            h = rel(os.path.join(dirpath, n))
            if n.endswith(".h") and h not in owner:
                o = owner_of(h)
                if o:
                    owner[h] = o

    for name, t in sorted(targets.items()):
        allowed = usable(name)
        has_qt = any(l.startswith("Qt6::") for l in allowed)
        has_gtest = any(l.startswith("GTest::") for l in allowed)
        for f in sorted(files_of(t)):
            if not os.path.exists(f) or not f.endswith((".h", ".cpp")):
                continue
            text = open(f, encoding="utf-8").read()
            rf = rel(f)
            for kind, inc in INCLUDE.findall(text):
                if kind == "<":
                    if inc.startswith("Q") and not has_qt:
                        problems.append(f"{rf} ({name}): <{inc}> but {name} links no Qt")
                    if inc.startswith("gtest/") and not has_gtest:
                        problems.append(f"{rf} ({name}): <{inc}> but {name} links no GoogleTest")
                    continue
                if rf.startswith("core/") and inc.startswith(ABOVE_CORE):
                    problems.append(f"{rf}: the core includes {inc}")
                if not os.path.exists(os.path.join(root, inc)):
                    continue  # relative to the file: its own directory's header
                o = owner_of(inc)
                if o and o not in allowed:
                    problems.append(f"{rf} ({name}): includes {inc} of {o}, which {name} "
                                    f"does not link")
    def layers_of(t):
        folder = rel(t["dir"]) + "/"
        return {layer for layer, prefixes in LAYER_FOLDERS.items() if folder.startswith(prefixes)}

    def reached(name):
        # Every library a target links through any chain, with the chain that first reaches it.
        chains, todo = {}, [(lib, [lib]) for lib in targets[name]["links"]]
        while todo:
            lib, chain = todo.pop(0)
            if lib in chains or lib not in targets:
                continue
            chains[lib] = chain
            todo.extend((more, chain + [more]) for more in targets[lib]["links"])
        return chains

    for name, t in sorted(targets.items()):
        mine = layers_of(t)
        for lib, chain in sorted(reached(name).items()):
            theirs = layers_of(targets[lib])
            for who, what in NEVER_LINKED:
                # Only the first library of that layer on the chain: the rest come with it.
                earlier = any(what in layers_of(targets[c]) for c in chain[:-1])
                if who in mine and what in theirs and not earlier:
                    problems.append(f"{name} ({rel(t['dir'])}): {who} reaches {what}: "
                                    f"{' -> '.join([name] + chain)}")

    if readme:
        program = {n for n, t in targets.items()
                   if not rel(t["dir"]).startswith(("tests", "bench")) and "_resources_" not in n}
        built = {(n, l) for n in program for l in targets[n]["links"] if l in program}
        nodes, shown = diagram_links(readme)
        for n in sorted(program - nodes):
            problems.append(f"README.md: the diagram lacks the target {n}")
        for a, b in sorted(built - shown):
            problems.append(f"README.md: the diagram lacks the link {a} --> {b}")
        for a, b in sorted(shown - built):
            problems.append(f"README.md: the diagram shows {a} --> {b}, which the build does not link")

    for p in sorted(set(problems)):
        print(p)
    if problems:
        print(f"{len(set(problems))} faults in the layers")
        return 1
    print(f"{len(targets)} targets: every include is of a library they use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
