#!/usr/bin/env python3
"""Fails when a library of src/ includes or links a library above it.

The order is the line `set(ZVR_LIBRARY_ORDER ...)` of the top CMakeLists.txt,
lowest first; each entry is `library:folder` (the folder below src/). A file
belongs to the library of the longest folder that holds it.
"""
import os
import re
import sys

root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def read_order():
    text = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(ZVR_LIBRARY_ORDER\s+([^)]*)\)", text)
    if not m:
        sys.exit("check-layers: no set(ZVR_LIBRARY_ORDER ...) in CMakeLists.txt")
    order = []
    for entry in m.group(1).split():
        library, _, folder = entry.partition(":")
        order.append((library, folder))
    return order


def main():
    order = read_order()
    rank = {library: i for i, (library, _) in enumerate(order)}
    folders = sorted(((folder, library) for library, folder in order), key=lambda f: -len(f[0]))

    def library_of(path):  # path relative to src/
        for folder, library in folders:
            if path == folder or path.startswith(folder + "/"):
                return library
        return None

    problems = []
    src = os.path.join(root, "src")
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


if __name__ == "__main__":
    sys.exit(main())
