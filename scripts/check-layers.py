#!/usr/bin/env python3
"""Checks that the libraries under src/ depend only downward.

The folder order comes from the top-level CMakeLists.txt (the loop over
src/<dir>). A folder may include headers of, and link, only folders listed
before it; src/main, the program, is last and nothing may include it. Files
also may not form include loops: a file and its header count as one unit, so
a.cpp -> b.h and b.cpp -> a.h is a loop.

Usage: check-layers.py [repository root]; exits 1 and lists every fault.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
src = root / "src"
# The library loop is the last one over src/<dir> (the fuzz build has its own, shorter one).
order = re.findall(r"foreach\(dir ([^)]*)\)", (root / "CMakeLists.txt").read_text())[-1].split()
rank = {name: i for i, name in enumerate(order)}
faults = []

files = [p for p in src.rglob("*") if p.suffix in (".h", ".cpp")]
for p in files:
    if p.relative_to(src).parts[0] not in rank:
        faults.append(f"{p.relative_to(root)}: folder is not in the CMake folder order")

# Header name (and path below its folder) -> file.
by_name = {}
for p in files:
    if p.suffix == ".h":
        folder = src / p.relative_to(src).parts[0]
        for key in {p.name, str(p.relative_to(folder)), str(p.relative_to(p.parent))}:
            by_name.setdefault(key, set()).add(p)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
unit = lambda p: p.with_suffix("")
edges = {}
for p in files:
    folder = p.relative_to(src).parts[0]
    for name in include.findall(p.read_text(errors="replace")):
        local = p.parent / name
        targets = {local} if local.exists() else by_name.get(name, set())
        if len(targets) > 1:
            faults.append(f"{p.relative_to(root)}: \"{name}\" names more than one header")
        for t in targets:
            to = t.relative_to(src).parts[0]
            if to in rank and folder in rank and rank[to] > rank[folder]:
                faults.append(f"{p.relative_to(root)}: includes {t.relative_to(root)} from a folder above")
            if to == "main" and folder != "main":
                faults.append(f"{p.relative_to(root)}: includes the program ({t.relative_to(root)})")
            if unit(t) != unit(p):
                edges.setdefault(unit(p), set()).add(unit(t))

# A document names its subcollections and a collection its documents: each
# returns the other by value, so their sources meet; the headers only
# forward-declare each other.
allowed_loops = {frozenset({"src/docdb/CollectionReference", "src/docdb/DocumentReference"})}

# Include loops: strongly connected units (Tarjan).
index, low, stack, on, counter = {}, {}, [], set(), [0]
def visit(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in edges.get(v, ()):
        if w not in index:
            visit(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        group = []
        while True:
            w = stack.pop()
            on.discard(w)
            group.append(w)
            if w == v:
                break
        if len(group) > 1 and frozenset(str(g.relative_to(root)) for g in group) not in allowed_loops:
            faults.append("include loop: " + " -> ".join(sorted(str(g.relative_to(root)) for g in group)))
sys.setrecursionlimit(10000)
for v in list(edges):
    if v not in index:
        visit(v)

# Links between our libraries: mirvon_<folder> may link only folders before it.
link = re.compile(r"target_link_libraries\(\s*(mirvon_\w+|mirvon)\b([^)]*)\)", re.S)
for cm in src.glob("*/CMakeLists.txt"):
    folder = cm.parent.name
    for _, libs in link.findall(cm.read_text()):
        for lib in re.findall(r"\bmirvon_(\w+)", libs):
            base = lib.split("_")[0]
            if base in rank and rank[base] > rank.get(folder, -1):
                faults.append(f"{cm.relative_to(root)}: links mirvon_{lib} from a folder above")

for f in faults:
    print(f)
print(f"checked {len(files)} files in {len(order)} folders: {len(faults)} fault(s)")
sys.exit(1 if faults else 0)
