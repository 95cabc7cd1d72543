"""A model of the terminal the console writes to, for the benchmarks: it
follows the byte stream (the escape sequences a terminfo-driven program
sends to an xterm-like terminal) and tells, for each update, which cells
changed and the fewest bytes that could have changed them with what the
terminal's terminfo entry offers.

The fewest bytes of an update, row by row from the top: an exact search
over the row's columns, from where the cursor stands and the attributes in
force, of every way to leave each changed cell right. The ways: cursor
moves, each the shortest of an absolute move (cup, home) or a line change
(vpa, cud/cuu, repeated cud1/cuu1, after a carriage return or not)
followed by a column change (hpa, cuf/cub, repeated cuf1/cub1), into the
row at its first changed cell or a little before it (a vertical move, then
the unchanged cells written again), and along it over unchanged cells;
writing a cell, changed or unchanged; rep for a run of one character of
one byte below 128 (a terminal may repeat no other); ech for a run of
blanks and el for blanks to the end of the line, where erasing leaves the
blank's background (bce, or no colours). After a character in the last
column the cursor's place counts as unknown (an absolute move). Before
each cell whose attributes differ from those in force, the shortest
switch: the exits that end one attribute alone (rmul, and rmso or ritm
where they end only what they should), or the switch back to normal (sgr0,
or sgr with the wanted attributes) followed by the entries of the
attributes and both colours; colour changes by setaf and setab. Then one
move to where the cursor is left, and the cursor visibility switch where
visibility changed. A blank that shows only its background counts as
unchanged when only its text colour differs.
"""

import curses
import os
import re

ROWS, COLUMNS = 30, 80
_CSI = re.compile(rb"\x1b\[([0-9;?<=>]*)([ -/]*)([@-~])")
_BLANK_ATTRS = frozenset(("bold",))  # attributes that do not show on a blank
_PADDING = re.compile(rb"\$<[0-9.*/]+>")
_SGR_CLEARS = {22: {"bold", "dim"}, 23: {"italic"}, 24: {"underline"}, 25: {"blink"}, 27: {"reverse"}}


class Cell:
    __slots__ = ("char", "fg", "bg", "attrs")

    def __init__(self, char=" ", fg=None, bg=None, attrs=frozenset()):
        self.char, self.fg, self.bg, self.attrs = char, fg, bg, attrs

    def look(self):
        if self.char == " " and self.attrs <= _BLANK_ATTRS:
            return (" ", self.bg)
        return (self.char, self.fg, self.bg, self.attrs)


class Capabilities:
    """The strings of one terminfo entry, as byte counts of what they send."""

    def __init__(self, term):
        fd = os.open(os.devnull, os.O_WRONLY)
        try:
            curses.setupterm(term, fd)  # once per process: one entry per run
        finally:
            os.close(fd)
        self.term = term

    def get(self, name, *params):
        s = curses.tigetstr(name)
        if not s:
            return None
        if params:
            s = curses.tparm(s, *params)
        return _PADDING.sub(b"", s)

    def cost(self, name, *params):
        s = self.get(name, *params)
        return len(s) if s is not None else None

    def flag(self, name):
        return curses.tigetflag(name) > 0


def _sgr_params(s):
    """The parameter lists of the SGR sequences in s."""
    return [m.group(1).decode() for m in re.finditer(rb"\x1b\[([0-9;]*)m", s)]


class Pricing:
    """The fewest bytes of the moves and attribute switches an entry offers."""

    def __init__(self, caps):
        self.caps = caps
        self.moves = {}
        # Attributes that an exit string ends alone (no reset among its
        # parameters), with the cheapest such string's length.
        self.exits = {}
        for name in ("rmul", "rmso", "ritm"):
            s = caps.get(name)
            if not s or s == caps.get("sgr0"):
                continue
            params = _sgr_params(s)
            if not params or any(p == "" or set(p.split(";")) & {"", "0", "00"} for p in params):
                continue
            cleared = set()
            for p in params:
                for n in p.split(";"):
                    cleared |= _SGR_CLEARS.get(int(n), set())
            for attr in cleared:
                self.exits[attr] = min(self.exits.get(attr, 99), len(s))
        enter = {"bold": ["bold"], "underline": ["smul"], "reverse": ["rev", "smso"], "dim": ["dim"],
                 "blink": ["blink"]}
        self.enters = {}
        for attr, names in enter.items():
            costs = [len(caps.get(n)) for n in names
                     if caps.get(n) and (n != "smso" or caps.get(n) == caps.get("rev"))]
            self.enters[attr] = min(costs) if costs else 0
        self.sgr0 = caps.cost("sgr0") or 0
        self.sgr_bit = {"underline": 2, "reverse": 3, "blink": 4, "dim": 5, "bold": 6}
        self.colour_costs = {}
        self.ech = caps.cost("ech", 1)
        self.el = caps.cost("el")
        self.bce = caps.flag("bce")

    def erases(self, bg):
        """Whether an erase (ech, el) leaves blanks on background bg: where
        the terminal erases in the colour in force, or bg is its own."""
        return (self.ech is not None or self.el is not None) and (self.bce or bg is None)

    def rep(self, char, n):
        """Bytes of char written n times by rep, or None: only a character
        of one byte below 128 (a terminal may repeat no other)."""
        if len(char.encode()) != 1 or not " " <= char < "\x7f" or self.caps.get("rep") is None:
            return None
        return self.caps.cost("rep", ord(char), n)

    def colour(self, which, c):
        key = (which, c)
        if key not in self.colour_costs:
            self.colour_costs[key] = self.caps.cost(which, c) or 0
        return self.colour_costs[key]

    def switch(self, old, new):
        """Fewest bytes from attributes old to new; each is (fg, bg, attrs)."""
        if old == new:
            return 0
        ofg, obg, oattrs = old
        nfg, nbg, nattrs = new

        def colours(fg, bg):
            n = 0
            if nfg != fg and nfg is not None:
                n += self.colour("setaf", nfg)
            if nbg != bg and nbg is not None:
                n += self.colour("setab", nbg)
            if (nfg is None and fg is not None) or (nbg is None and bg is not None):
                n += self.caps.cost("op") or 0
            return n

        best = None
        removed = oattrs - nattrs
        if all(a in self.exits for a in removed):
            best = (sum(self.exits[a] for a in removed) + sum(self.enters.get(a, 0) for a in nattrs - oattrs)
                    + colours(ofg, obg))
        reset = self.sgr0 + sum(self.enters.get(a, 0) for a in nattrs) + colours(None, None)
        best = reset if best is None else min(best, reset)
        if self.caps.get("sgr") is not None and nattrs:
            bits = [0] * 9
            for a in nattrs:
                if a in self.sgr_bit:
                    bits[self.sgr_bit[a] - 1] = 1
            best = min(best, self.caps.cost("sgr", *bits) + colours(None, None))
        return best

    def move(self, pos, r, c):
        """Fewest bytes of a cursor move from pos (row, column; column
        COLUMNS: at the margin, not known) to (r, c), 0-based."""
        key = (pos, r, c)
        if key in self.moves:
            return self.moves[key]
        caps = self.caps
        options = [caps.cost("cup", r, c)]
        if (r, c) == (0, 0) and caps.get("home"):
            options.append(caps.cost("home"))
        pr, pc = pos
        if pc < COLUMNS:
            for lead, start in ((0, pc), (caps.cost("cr"), 0)):
                v = self._along(pr, r, "vpa", ("cud", "cud1"), ("cuu", "cuu1"))
                h = self._along(start, c, "hpa", ("cuf", "cuf1"), ("cub", "cub1"))
                if lead is not None and v is not None and h is not None:
                    options.append(lead + v + h)
        best = min(x for x in options if x is not None)
        self.moves[key] = best
        return best


    def _along(self, start, end, address, forward, backward):
        """Fewest bytes from start to end along one axis: its address
        capability, a parameterised step or a few single steps."""
        if start == end:
            return 0
        many, one = forward if end > start else backward
        n = abs(end - start)
        options = [self.caps.cost(address, end), self.caps.cost(many, n)]
        single = self.caps.cost(one)
        if single is not None and n <= 4:
            options.append(single * n)
        options = [x for x in options if x is not None]
        return min(options) if options else None


class Terminal:
    def __init__(self, term):
        self.pricing = Pricing(Capabilities(term))
        self.cells = [[Cell() for _ in range(COLUMNS)] for _ in range(ROWS)]
        self.row = self.col = 0
        self.fg = self.bg = None
        self.attrs = frozenset()
        self.cursor_visible = True
        self.pending = b""
        self.utf8 = b""
        self.acs = False
        self.last_char = None  # the graphic character just written, for rep
        self.bce = self.pricing.caps.flag("bce")

    # ---------------------------------------------------------- parsing
    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        n = len(data)
        while i < n:
            b = data[i]
            if b == 0x1B:
                if i + 1 >= n:
                    self.pending = data[i:]
                    return
                nxt = data[i + 1]
                if nxt == ord("["):
                    m = _CSI.match(data, i)
                    if not m:
                        if n - i < 32:
                            self.pending = data[i:]
                            return
                        i += 2
                        continue
                    self._csi(m.group(1).decode(), m.group(3).decode())
                    i = m.end()
                    continue
                if nxt in b"()":
                    self.last_char = None
                    if i + 2 >= n:
                        self.pending = data[i:]
                        return
                    if nxt == ord("("):
                        self.acs = data[i + 2] == ord("0")
                    i += 3
                    continue
                if nxt == ord("]"):
                    end = data.find(b"\x07", i)
                    if end < 0:
                        self.pending = data[i:]
                        return
                    i = end + 1
                    continue
                if nxt == ord("M"):  # reverse index: a line up
                    self.row = max(self.row - 1, 0)
                    self.col = min(self.col, COLUMNS - 1)
                i += 2  # ESC =, ESC >, ESC 7, ...
                continue
            if b < 0x20:
                self.last_char = None  # rep repeats only what is straight before it
            if b == 0x0E:
                self.acs = True
            elif b == 0x0F:
                self.acs = False
            elif b == 0x0D:
                self.col = 0
            elif b == 0x0A:
                self.row = min(self.row + 1, ROWS - 1)
            elif b == 0x08:
                self.col = max(self.col - 1, 0)
            elif b < 0x20:
                pass
            else:
                self.utf8 += bytes((b,))
                try:
                    ch = self.utf8.decode()
                except UnicodeDecodeError:
                    if len(self.utf8) < 4:
                        i += 1
                        continue
                    ch = "?"
                self.utf8 = b""
                self._put(ch)
            i += 1

    def _put(self, ch):
        self.last_char = ch
        if self.col >= COLUMNS:
            self.col = 0
            self.row = min(self.row + 1, ROWS - 1)
        self.cells[self.row][self.col] = Cell(ch, self.fg, self.bg, self.attrs)
        self.col += 1

    def _erased(self):
        return Cell(" ", None, self.bg if self.bce else None)

    def _csi(self, params, final):
        last, self.last_char = self.last_char, None
        private = params.startswith("?")
        fields = [p for p in params.lstrip("?").split(";")] if params else []
        nums = [int(f) if f.isdigit() else 0 for f in fields]
        if final == "m" and not private:
            self._sgr(nums or [0])
        elif final in "Hf":
            r = nums[0] if nums else 1
            c = nums[1] if len(nums) > 1 else 1
            self.row, self.col = max(r, 1) - 1, max(c, 1) - 1
        elif final == "J":
            if (nums[0] if nums else 0) == 2:
                for r in range(ROWS):
                    for c in range(COLUMNS):
                        self.cells[r][c] = Cell(" ", None, self.bg)
        elif final == "K":
            for c in range(min(self.col, COLUMNS - 1), COLUMNS):
                self.cells[self.row][c] = self._erased()
        elif final == "X":
            c0 = min(self.col, COLUMNS - 1)
            for c in range(c0, min(COLUMNS, c0 + max(nums[0] if nums else 1, 1))):
                self.cells[self.row][c] = self._erased()
        elif final == "b" and last is not None:
            for _ in range(max(nums[0] if nums else 1, 1)):
                self._put(last)
        elif final == "A":
            self.row = max(self.row - (nums[0] if nums else 1), 0)
        elif final == "B":
            self.row = min(self.row + (nums[0] if nums else 1), ROWS - 1)
        elif final == "C":
            self.col = min(self.col + (nums[0] if nums else 1), COLUMNS - 1)
        elif final == "D":
            self.col = max(self.col - (nums[0] if nums else 1), 0)
        elif final == "G":
            self.col = max((nums[0] if nums else 1) - 1, 0)
        elif final == "d":
            self.row = max((nums[0] if nums else 1) - 1, 0)
        elif final in "hl" and private and 25 in nums:
            self.cursor_visible = final == "h"
        elif final in "hl" and not private and 34 in nums:
            pass  # tmux's cursor style: visibility is ?25

    def _sgr(self, nums):
        i = 0
        attrs = set(self.attrs)
        while i < len(nums):
            c = nums[i]
            if c == 0:
                self.fg = self.bg = None
                attrs = set()
            elif c in (1, 2, 4, 5, 7):
                attrs.add({1: "bold", 2: "dim", 4: "underline", 5: "blink", 7: "reverse"}[c])
            elif c in (22, 24, 25, 27):
                attrs -= {22: {"bold", "dim"}, 24: {"underline"}, 25: {"blink"}, 27: {"reverse"}}[c]
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 2 < len(nums) and nums[i + 1] == 5:
                if c == 38:
                    self.fg = nums[i + 2]
                else:
                    self.bg = nums[i + 2]
                i += 2
            i += 1
        self.attrs = frozenset(attrs)

    def row_text(self, row):
        return "".join(cell.char for cell in self.cells[row])

    # ---------------------------------------------------------- updates
    def snapshot(self):
        return ([[cell.look() for cell in row] for row in self.cells],
                [[cell for cell in row] for row in self.cells],
                (self.row, self.col), self.cursor_visible, (self.fg, self.bg, self.attrs))

    def _row(self, cells, r, old, pos, state):
        """Fewest bytes that bring row r from the looks old to its cells,
        from the cursor at pos with the attributes state in force: (cost,
        where the cursor ends, the attributes then in force, cells changed),
        or None where nothing changed. An exact search over the columns: at
        each column, for each attribute state reached, write the cell (a
        changed one, or an unchanged one again on the way), repeat it (rep),
        erase a run of blanks (ech, then a move on) or the rest of the line
        (el), or move over unchanged cells to the next changed one."""
        cells = cells[r]
        looks = [cell.look() for cell in cells]
        changed = [looks[c] != old[c] for c in range(COLUMNS)]
        if not any(changed):
            return None
        pricing = self.pricing
        after = [None] * (COLUMNS + 1)  # the next changed column at or after c
        for c in range(COLUMNS - 1, -1, -1):
            after[c] = c if changed[c] else after[c + 1]
        blank = [len(look) == 2 for look in looks]
        first = after[0]
        nodes = [dict() for _ in range(COLUMNS + 1)]  # column -> {state: cost}
        best = None

        def reach(c, st, cost):
            if cost < nodes[c].get(st, 1 << 30):
                nodes[c][st] = cost

        def finish(cost, col, st):
            nonlocal best
            if best is None or cost < best[0]:
                best = (cost, (r, col), st)

        starts = set(range(max(0, first - 8), first + 1)) | {0}
        if pos[0] < ROWS and pos[1] <= first:
            starts.add(pos[1])
        for c in starts:
            reach(c, state, pricing.move(pos, r, c))

        def want(st, c):
            cell = cells[c]
            if blank[c]:
                return (st[0], cell.bg, st[2] & _BLANK_ATTRS)  # a blank takes what is in force
            return (cell.fg, cell.bg, cell.attrs)

        for c in range(COLUMNS + 1):
            for st, cost in list(nodes[c].items()):
                if c == COLUMNS or after[c] is None:
                    finish(cost, c, st)
                    continue
                if not changed[c]:  # a move over unchanged cells
                    reach(after[c], st, cost + pricing.move((r, c), r, after[c]))
                w = want(st, c)
                here = cost + pricing.switch(st, w)
                reach(c + 1, w, here + len(cells[c].char.encode()))
                # The same character and look again: rep.
                run = c + 1
                while run < COLUMNS and looks[run] == looks[c] and cells[run].char == cells[c].char:
                    run += 1
                if run - c > 1:
                    rep = pricing.rep(cells[c].char, run - c)
                    if rep is not None:
                        last = max(k for k in range(c, run) if changed[k] or k == c) + 1
                        for end in {run, last}:
                            reach(end, w, here + pricing.rep(cells[c].char, end - c))
                if blank[c] and pricing.erases(cells[c].bg):
                    run = c + 1
                    while run < COLUMNS and blank[run] and cells[run].bg == cells[c].bg:
                        run += 1
                    if run == COLUMNS and pricing.el is not None:
                        finish(here + pricing.el, c, w)
                    if pricing.ech is not None:
                        erase = here + pricing.caps.cost("ech", run - c)
                        if after[run] is None:
                            finish(erase, c, w)
                        else:
                            reach(after[run], w, erase + pricing.move((r, c), r, after[run]))
        return best[0], best[1], best[2], sum(changed)

    def minimum_since(self, before):
        """(changed cells, fewest bytes) from the snapshot before to now."""
        return self.minimum(before, self.snapshot())

    def minimum(self, before, after):
        """(changed cells, fewest bytes) from the snapshot before to the
        snapshot after (priced later, so that the pricing does not hold up
        what a benchmark relays meanwhile)."""
        looks, _, cursor, visible, state = before
        _, cells, end, now_visible, _ = after
        changed = 0
        total = 0
        pos = cursor
        for r in range(ROWS):
            row = self._row(cells, r, looks[r], pos, state)
            if row is not None:
                cost, pos, state, n = row
                total += cost
                changed += n
        if (changed or cursor != end) and pos != end:
            total += self.pricing.move(pos, *end)
        if visible != now_visible:
            caps = self.pricing.caps
            total += (min(x for x in (caps.cost("cnorm"), caps.cost("cvvis"), 99) if x) if now_visible
                      else caps.cost("civis") or 0)
        return changed, total
