#!/usr/bin/env python3
"""How much the subsystems of src/ reach into each other through Console.

    tools/coupling.py [--members] [--build DIR] [TREE]
        (TREE: a checkout, default .; DIR: its build folder, default TREE/build)

Per subsystem folder of src/ (core, input, replies, ...):
- foreign members: distinct members of other subsystems' state that the
  folder's files name through the console ("c_.link.RequestType" in input/
  is one foreign member of link; so is "link.RequestType" after "Link&
  link = c_.link;", up to the end of the block that declares the name),
  split into data members (read or written) and operations (called); of
  the data members, those the folder writes (assigns, increments) and at
  how many places; the subsystems reached;
- uses: every naming of a member of the console's state types, through the
  console from anywhere or by its bare name inside the folder of its type
  (its own code), and how many of them are foreign (through the console
  from another folder);
- files of the folder that include console/console.h (the whole console;
  core/console.h in a tree from before the composition root moved).

Then, for the whole of src/: the include cycles between its folders (from
the #include lines), and from the build's dependency files (the compiler's
.o.d files) the translation units that see the console and those rebuilt
when link/link.h changes.

The console's members map to the folders that hold their types (with
--members each member of the console counts as a subsystem of its own:
core's poll and settings are then foreign to core/); platform
services (c_.platform, c_.serial(), c_.screen()) are not subsystem state and
are left out. Comments and string literals are skipped.
"""

import os
import re
import sys
from collections import defaultdict

sys.dont_write_bytecode = True

# Console member -> the subsystem folder its type lives in.
MEMBER_FOLDER = {
    "settings": "core",
    "colours": "screens",
    "devices": "devices",
    "core": "core",
    "poll": "poll",
    "link": "link",
    "replies": "replies",
    "screens": "screens",
    "input": "input",
    "terminal": "terminal",
    "faults": "faultlog",
    "commands": "commands",
    "station": "station",
}

# A console reached by its usual names: c_, c, console (also through ->).
# A write is an assignment or an increment after the member, an element of
# it or a field of it ("c_.core.NoCommunication[d] = true"), or an increment
# before it ("++c_.screens.EntryColumn").
WRITE_AFTER = r"((?:\s*\[[^\]\n]*\]|\s*\.\s*[A-Za-z_]\w*(?!\s*\())*\s*(?:[-+*/|&^]?=(?!=)|\+\+|--))?"
ACCESS = re.compile(
    r"(\+\+|--)?\s*\b(?:c_|c|console|console_)\s*(?:\.|->)\s*(" + "|".join(MEMBER_FOLDER) +
    r")\s*\.\s*([A-Za-z_]\w*)(\s*\()?" + WRITE_AFTER)
# A local name for a subsystem: "Screens& s = c_.screens;".
ALIAS = re.compile(r"\b[A-Z]\w*\s*&\s*([a-z_]\w*)\s*=\s*(?:c_|c|console|console_)\s*(?:\.|->)\s*(" +
                   "|".join(MEMBER_FOLDER) + r")\s*;")
INCLUDE = re.compile(r'^\s*#\s*include\s*"(?:core|console)/console\.h"', re.M)
# The composition root: builds the console and runs the loop, so it reaches
# every room by design. Its row is shown; the share between rooms leaves it out.
ROOT = "console"
COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip(text):
    return COMMENT_OR_STRING.sub(lambda m: '""' if m.group(0).startswith('"') else " ", text)


def block_end(code, start):
    """Where the block that holds position start ends (the file's end at the top level)."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth < 0:
                return i
    return len(code)


def alias_uses(code):
    """Uses through local names of a subsystem, each counted once: a name
    stands for its subsystem from its declaration to the end of its block."""
    uses = []
    for declaration in ALIAS.finditer(code):
        alias, member = declaration.group(1), declaration.group(2)
        scope = code[declaration.end():block_end(code, declaration.end())]
        uses += [(member, field, call, before or after) for before, field, call, after in
                 re.findall(r"(\+\+|--)?\s*(?<![\w.>])" + alias + r"\s*\.\s*([A-Za-z_]\w*)(\s*\()?" +
                            WRITE_AFTER, scope)]
    return uses


def console_uses(code):
    """Uses through the console's own names (c_.link.RequestType)."""
    return [(member, field, call, before or after) for before, member, field, call, after in ACCESS.findall(code)]


CONSOLE_MEMBER = re.compile(r"^\s*([A-Z]\w*)\s+([a-z]\w*)\s*;", re.M)


def own_member_names(tree):
    """Per folder, the names its state types declare for others (data
    members and operations), read from the types' definitions: the names
    its own code uses bare."""
    src = os.path.join(tree, "src")
    header = os.path.join(src, ROOT, "console.h")
    if not os.path.exists(header):  # a tree from before the root had a folder of its own
        header = os.path.join(src, "core", "console.h")
    with open(header, encoding="utf-8", errors="replace") as f:
        types = {t: MEMBER_FOLDER[m] for t, m in CONSOLE_MEMBER.findall(strip(f.read())) if m in MEMBER_FOLDER}
    names = defaultdict(set)
    for root, _, files in os.walk(src):
        for name in files:
            if not name.endswith(".h"):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                code = strip(f.read())
            for found in re.finditer(r"^(?:struct|class)\s+(\w+)\b[^;{]*\{", code, re.M):
                if found.group(1) not in types:
                    continue
                body = code[found.end():block_end(code, found.end())]
                for _ in range(3):  # function bodies and initialisers out, innermost first
                    body = re.sub(r"\{[^{}]*\}", "{}", body)
                declared = set(re.findall(r"\b([A-Za-z_]\w*)\s*\(", body))
                declared |= set(re.findall(r"\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])*\s*(?:=[^;]*|\{\})?;", body))
                declared -= {"if", "for", "while", "switch", "return", "sizeof", "operator", "explicit", "default",
                             "delete", found.group(1)}
                # Private members (a trailing "_": c_, mailbox_) are the
                # type's own business, not members others could use.
                names[types[found.group(1)]] |= {n for n in declared if not n.endswith("_")}
    return names


def measure(tree):
    src = os.path.join(tree, "src")
    own_names = own_member_names(tree)
    data = defaultdict(set)
    calls = defaultdict(set)
    reached = defaultdict(set)
    written = defaultdict(set)
    write_sites = defaultdict(int)
    includes = defaultdict(int)
    sources = defaultdict(int)
    all_uses = defaultdict(int)
    foreign_uses = defaultdict(int)
    for root, _, files in os.walk(src):
        rel = os.path.relpath(root, src)
        folder = rel.split(os.sep)[0] if rel != "." else "(top)"
        if folder == "platform":
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            sources[folder] += 1
            if INCLUDE.search(text):
                includes[folder] += 1
            code = strip(text)
            uses = console_uses(code) + alias_uses(code)
            for own in own_names.get(folder, ()):
                all_uses[folder] += len(re.findall(r"(?<![\w.>:~])" + own + r"\b", code))
            for member, field, call, write in uses:
                owner = MEMBER_FOLDER[member]
                all_uses[folder] += 1
                if owner == folder:
                    continue
                foreign_uses[folder] += 1
                (calls if call else data)[folder].add(f"{member}.{field}")
                if write and not call:
                    written[folder].add(f"{member}.{field}")
                    write_sites[folder] += 1
                reached[folder].add(owner)
    return data, calls, reached, includes, sources, written, write_sites, all_uses, foreign_uses


PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_cycles(tree):
    """The include cycles between the folders of src/: each group of two or
    more folders that reach each other through their #include lines (the
    strongly connected parts of the folder graph), largest first."""
    src = os.path.join(tree, "src")
    edges = defaultdict(set)
    for root, _, files in os.walk(src):
        rel = os.path.relpath(root, src)
        if rel == ".":
            continue
        folder = rel.split(os.sep)[0]
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = strip_comments(f.read())
            for included in PROJECT_INCLUDE.findall(text):
                target = included.split("/")[0] if "/" in included else folder
                if target != folder and os.path.isdir(os.path.join(src, target)):
                    edges[folder].add(target)
    # Tarjan's strongly connected components.
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(set(edges) | {w for ws in edges.values() for w in ws}):
        if v not in index:
            visit(v)
    return sorted(groups, key=lambda g: (-len(g), g))


def strip_comments(text):
    return re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)


def units_seeing(build, tree, headers):
    """From the compiler's dependency files (.o.d) under build: how many
    translation units there are, and for each header how many see it."""
    units = 0
    seeing = {h: 0 for h in headers}
    paths = {h: os.path.realpath(os.path.join(tree, "src", h)) for h in headers}
    for root, _, files in os.walk(build):
        for name in files:
            if not name.endswith(".o.d"):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                deps = f.read().replace("\\\n", " ").split()
            units += 1
            seen = {os.path.realpath(d) for d in deps[1:] if d.endswith(".h")}
            for h in headers:
                seeing[h] += paths[h] in seen
    return units, seeing


def main():
    args = sys.argv[1:]
    if "--members" in args:
        args.remove("--members")
        for member in MEMBER_FOLDER:
            MEMBER_FOLDER[member] = member if member != "faults" else "faultlog"
    build = None
    if "--build" in args:
        at = args.index("--build")
        build = args[at + 1]
        del args[at:at + 2]
    tree = args[0] if args else "."
    build = build or os.path.join(tree, "build")
    data, calls, reached, includes, sources, written, write_sites, all_uses, foreign_uses = measure(tree)
    folders = sorted(set(sources))
    rows = []
    for f in folders:
        rows.append((f, str(len(data[f] | calls[f])), str(len(data[f])), str(len(calls[f])),
                     f"{len(written[f])} at {write_sites[f]}", f"{foreign_uses[f]} of {all_uses[f]}",
                     f"{includes[f]} of {sources[f]}", " ".join(sorted(reached[f])) or "-"))
    total_includes = sum(includes.values())
    total_sources = sum(sources.values())
    total_foreign = sum(foreign_uses.values())
    total_uses = sum(all_uses.values())
    rows.append(("all", str(sum(len(data[f] | calls[f]) for f in folders)), str(sum(len(data[f]) for f in folders)),
                 str(sum(len(calls[f]) for f in folders)),
                 f"{sum(len(written[f]) for f in folders)} at {sum(write_sites.values())}",
                 f"{total_foreign} of {total_uses}", f"{total_includes} of {total_sources}", ""))
    header = ("folder", "foreign members", "data", "operations", "written (places)", "foreign uses",
              "include console.h", "subsystems reached")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for r in rows:
        print(line.format(*r).rstrip())
    print("(files of src/ outside platform/, .cpp and .h; platform services left out)")
    share = 100.0 * total_foreign / total_uses if total_uses else 0.0
    print(f"foreign uses of the console's members: {total_foreign} of {total_uses} ({share:.0f} %)")
    if ROOT in sources:
        rooms_foreign = total_foreign - foreign_uses[ROOT]
        rooms_uses = total_uses - all_uses[ROOT]
        rooms_share = 100.0 * rooms_foreign / rooms_uses if rooms_uses else 0.0
        print(f"  between the rooms, the composition root ({ROOT}/) left out: {rooms_foreign} of {rooms_uses} "
              f"({rooms_share:.0f} %)")
        print(f"  files of the rooms that include the composition root: {total_includes - includes[ROOT]} of "
              f"{total_sources - sources[ROOT]}")
    cycles = folder_cycles(tree)
    print(f"include cycles between folders of src/: {len(cycles)}")
    for group in cycles:
        print(f"  {len(group)} folders: {' '.join(group)}")
    if os.path.isdir(build):
        root = f"{ROOT}/console.h" if os.path.exists(os.path.join(tree, "src", ROOT, "console.h")) else "core/console.h"
        units, seeing = units_seeing(build, tree, [root, "link/link.h"])
        print(f"translation units in {build} that see {root}: {seeing[root]} of {units}")
        print(f"translation units rebuilt when link/link.h changes: {seeing['link/link.h']} of {units}")
    else:
        print(f"(no build in {build}: the translation-unit figures need its dependency files)")


if __name__ == "__main__":
    main()
