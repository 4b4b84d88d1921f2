#!/usr/bin/env python3
"""Fails when a library of src/ includes or links a library above it.

The order is the line `set(ZVR_LIBRARY_ORDER ...)` of the top CMakeLists.txt,
lowest first; each entry is `library:folder`. Every library is a folder of its
own directly below src/, so the tree shows the order: a folder with a slash,
a library folder inside another's, or a folder of src/ that is no library
fails too.

  check-layers.py [ROOT]     checks the tree at ROOT (the project by default)
  check-layers.py --self-test checks the checker on small trees it makes
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def read_order(root):
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(ZVR_LIBRARY_ORDER\s+([^)]*)\)", text)
    if not m:
        sys.exit("check-layers: no set(ZVR_LIBRARY_ORDER ...) in CMakeLists.txt")
    order = []
    for entry in m.group(1).split():
        library, _, folder = entry.partition(":")
        order.append((library, folder))
    return order


def main(root):
    order = read_order(root)
    rank = {library: i for i, (library, _) in enumerate(order)}
    folders = sorted(((folder, library) for library, folder in order), key=lambda f: -len(f[0]))

    def library_of(path):  # path relative to src/
        for folder, library in folders:
            if path == folder or path.startswith(folder + "/"):
                return library
        return None

    problems = []
    src = os.path.join(root, "src")
    known = {folder for folder, _ in folders}
    for folder, library in folders:
        if "/" in folder or not folder:
            problems.append(f"src/{folder}: {library} is not a folder directly below src/")
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in known:
            problems.append(f"src/{entry}: a folder of src/ that is no library of ZVR_LIBRARY_ORDER")
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src)
            owner = library_of(rel)
            if owner is None:
                if name.endswith((".cpp", ".h")):
                    problems.append(f"{rel}: in no library of ZVR_LIBRARY_ORDER")
                continue
            if name.endswith((".cpp", ".h")):
                for number, line in enumerate(open(full, encoding="utf-8", errors="replace"), 1):
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m:
                        continue
                    target = library_of(m.group(1))
                    if target and rank[target] > rank[owner]:
                        problems.append(f"src/{rel}:{number}: {owner} includes {m.group(1)} of {target}, a library above it")
            elif name == "CMakeLists.txt":
                text = open(full, encoding="utf-8").read()
                for call in re.finditer(r"target_link_libraries\(\s*(\S+)([^)]*)\)", text):
                    linker = call.group(1)
                    if linker not in rank:
                        continue
                    for linked in call.group(2).split():
                        if linked in rank and rank[linked] > rank[linker]:
                            problems.append(f"src/{rel}: {linker} links {linked}, a library above it")
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} dependencies run upwards (order: {' '.join(l for l, _ in order)})")
        return 1
    return 0


def self_test():
    """A sound tree passes; a nested library folder and an upward include fail."""
    cases = [
        ("sound", "a:a b:b", {"src/a/x.h": "", "src/b/y.cpp": '#include "a/x.h"\n'}, 0),
        ("nested", "a:a b:a/b", {"src/a/x.h": "", "src/a/b/y.cpp": '#include "a/x.h"\n'}, 1),
        ("stray folder", "a:a", {"src/a/x.h": "", "src/c/z.h": ""}, 1),
        ("upward include", "a:a b:b", {"src/a/x.cpp": '#include "b/y.h"\n', "src/b/y.h": ""}, 1),
    ]
    failed = 0
    for name, order, files, want in cases:
        tree = tempfile.mkdtemp(prefix="check-layers-")
        try:
            with open(os.path.join(tree, "CMakeLists.txt"), "w") as f:
                f.write(f"set(ZVR_LIBRARY_ORDER {order})\n")
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tree, rel)), exist_ok=True)
                with open(os.path.join(tree, rel), "w") as f:
                    f.write(text)
            got = subprocess.run([sys.executable, os.path.abspath(__file__), tree],
                                 stdout=subprocess.DEVNULL).returncode
        finally:
            shutil.rmtree(tree)
        if got != want:
            print(f"check-layers self-test: {name}: exit {got}, expected {want}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    here = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    sys.exit(main(os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else here))
