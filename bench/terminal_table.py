#!/usr/bin/env python3
"""The table of terminal bytes against the fewest that would do, one column
per terminal, from the console_bench.py runs of bench/run.sh:

    bench/terminal_table.py OUT

OUT holds the runs' figures: 9600 (tmux-256color) and term-TERM for the
others. Each row is steady polling or the first update after one screen
key (every change between the screens of F1 to F5); each cell the bytes
sent over the fewest bench/terminal_model.py finds with the terminal's
terminfo entry.
"""

import sys

TARGET = 1.05


def read(path):
    figures, changes = {}, {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "change" and len(words) == 5:
                changes[f"{words[1]} -> {words[2]}"] = (int(words[3]), int(words[4]))
            elif len(words) == 2:
                figures[words[0]] = words[1]
    changes = {"steady polling": (int(figures["steady_update_bytes"]), int(figures["steady_fewest_bytes"])),
               **changes}
    return changes


def cell(pair):
    sent, fewest = pair
    return f"{sent / fewest:.2f} x ({sent}/{fewest})" if fewest else f"- ({sent}/0)"


def main():
    out = sys.argv[1]
    terms = {"tmux-256color": f"{out}/9600"}
    for term in ("xterm-256color", "screen", "linux"):
        terms[term] = f"{out}/term-{term}"
    table = {term: read(path) for term, path in terms.items()}
    keys = []
    for changes in table.values():
        keys += [k for k in changes if k not in keys]
    rows = [(f"Terminal bytes / fewest (target <= {TARGET:.2f} x)",) + tuple(terms)]
    for key in keys:
        rows.append((key,) + tuple(cell(table[t][key]) if key in table[t] else "n/a" for t in terms))
    ratios = [s / f for changes in table.values() for s, f in changes.values() if f]
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    fmt = "  ".join("{:<%d}" % w for w in widths)
    print(fmt.format(*rows[0]))
    print(fmt.format(*("-" * w for w in widths)))
    for r in rows[1:]:
        print(fmt.format(*r))
    worst = max(ratios) if ratios else 0
    print(f"worst {worst:.2f} x ({'within' if worst <= TARGET else 'over'} the target); fewest: each row's "
          "cheapest moves, rewrites, repeats (rep), erases (ech, el) and attribute switches (sgr among them) "
          "of each entry (bench/terminal_model.py)")


if __name__ == "__main__":
    main()
