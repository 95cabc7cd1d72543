#!/usr/bin/env python3
"""How much the subsystems of src/ reach into each other through Console.

    tools/coupling.py [--members] [TREE]   (TREE: a checkout, default .)

Per subsystem folder of src/ (core, input, replies, ...):
- foreign members: distinct members of other subsystems' state that the
  folder's files name through the console ("c_.link.RequestType" in input/
  is one foreign member of link; so is "link.RequestType" after "Link&
  link = c_.link;"), split into data members (read or written) and
  operations (called); of the data members, those the folder writes
  (assigns, increments) and at how many places; the subsystems reached;
- files of the folder that include core/console.h (the whole console).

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
    "colours": "core",
    "core": "core",
    "poll": "core",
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
ACCESS = re.compile(
    r"\b(?:c_|c|console|console_)\s*(?:\.|->)\s*(" + "|".join(MEMBER_FOLDER) + r")\s*\.\s*([A-Za-z_]\w*)(\s*\()?"
    r"(\s*(?:[-+*/|&^]?=(?!=)|\+\+|--))?")
# A local name for a subsystem: "Screens& s = c_.screens;".
ALIAS = re.compile(r"\b[A-Z]\w*\s*&\s*([a-z_]\w*)\s*=\s*(?:c_|c|console|console_)\s*(?:\.|->)\s*(" +
                   "|".join(MEMBER_FOLDER) + r")\s*;")
INCLUDE = re.compile(r'^\s*#\s*include\s*"core/console\.h"', re.M)
COMMENT_OR_STRING = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def strip(text):
    return COMMENT_OR_STRING.sub(lambda m: '""' if m.group(0).startswith('"') else " ", text)


def measure(tree):
    src = os.path.join(tree, "src")
    data = defaultdict(set)
    calls = defaultdict(set)
    reached = defaultdict(set)
    written = defaultdict(set)
    write_sites = defaultdict(int)
    includes = defaultdict(int)
    sources = defaultdict(int)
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
            uses = ACCESS.findall(code)
            for alias, member in ALIAS.findall(code):
                uses += [(member, field, call, write) for field, call, write in
                         re.findall(r"(?<![\w.>])" + alias + r"\s*\.\s*([A-Za-z_]\w*)(\s*\()?"
                                    r"(\s*(?:[-+*/|&^]?=(?!=)|\+\+|--))?", code)]
            for member, field, call, write in uses:
                owner = MEMBER_FOLDER[member]
                if owner == folder:
                    continue
                (calls if call else data)[folder].add(f"{member}.{field}")
                if write and not call:
                    written[folder].add(f"{member}.{field}")
                    write_sites[folder] += 1
                reached[folder].add(owner)
    return data, calls, reached, includes, sources, written, write_sites


def main():
    args = sys.argv[1:]
    if "--members" in args:
        args.remove("--members")
        for member in MEMBER_FOLDER:
            MEMBER_FOLDER[member] = member if member != "faults" else "faultlog"
    tree = args[0] if args else "."
    data, calls, reached, includes, sources, written, write_sites = measure(tree)
    folders = sorted(set(sources))
    rows = []
    for f in folders:
        rows.append((f, str(len(data[f] | calls[f])), str(len(data[f])), str(len(calls[f])),
                     f"{len(written[f])} at {write_sites[f]}", f"{includes[f]} of {sources[f]}",
                     " ".join(sorted(reached[f])) or "-"))
    total_includes = sum(includes.values())
    total_sources = sum(sources.values())
    rows.append(("all", str(sum(len(data[f] | calls[f]) for f in folders)), str(sum(len(data[f]) for f in folders)),
                 str(sum(len(calls[f]) for f in folders)),
                 f"{sum(len(written[f]) for f in folders)} at {sum(write_sites.values())}",
                 f"{total_includes} of {total_sources}", ""))
    header = ("folder", "foreign members", "data", "operations", "written (places)", "include console.h",
              "subsystems reached")
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for r in rows:
        print(line.format(*r).rstrip())
    print("(files of src/ outside platform/, .cpp and .h; platform services left out)")


if __name__ == "__main__":
    main()
