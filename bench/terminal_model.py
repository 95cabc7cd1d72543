"""A model of the terminal the console writes to, for the benchmarks: it
follows the byte stream (the escape sequences a terminfo-driven program
sends to an xterm-like terminal) and tells, for each update, which cells
changed and the fewest bytes that could have changed them with what the
terminal's terminfo entry offers.

The fewest bytes of an update: for every run of changed cells in a row, the
shortest way there from where the cursor stands: an absolute move (cup,
home), or a line change (vpa, cud/cuu, repeated cud1/cuu1, after a carriage
return or not) followed by a column change (hpa, cuf/cub, repeated
cuf1/cub1), or writing again the few unchanged cells between when they need
no attribute switch; after a character in the last column the cursor's
place counts as unknown (an absolute move). Before each cell whose
attributes differ from those in force, the shortest switch: the exits that
end one attribute alone (rmul, and rmso or ritm where they end only what
they should), or the switch back to normal (sgr0, or sgr with the wanted
attributes) followed by the entries of the attributes and both colours;
colour changes by setaf and setab. Then one move to where the cursor is
left, and the cursor visibility switch where visibility changed. A blank
that shows only its background counts as unchanged when only its text
colour differs.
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
        if self.col >= COLUMNS:
            self.col = 0
            self.row = min(self.row + 1, ROWS - 1)
        self.cells[self.row][self.col] = Cell(ch, self.fg, self.bg, self.attrs)
        self.col += 1

    def _csi(self, params, final):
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
            for c in range(self.col, COLUMNS):
                self.cells[self.row][c] = Cell(" ", None, self.bg)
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

    def _reach(self, pos, r, c, state):
        """Fewest bytes to put the cursor at (r, c) from pos: a move, or on
        the same row, writing again the few unchanged cells between when
        they need no attribute switch."""
        move = self.pricing.move(pos, r, c)
        if pos[0] != r or pos[1] > c:
            return move
        bridge = 0
        for k in range(pos[1], c):
            cell = self.cells[r][k]
            blank = cell.look()[0] == " " and len(cell.look()) == 2
            if not blank and (cell.fg, cell.bg, cell.attrs) != state:
                return move
            if blank and (cell.bg != state[1] or not state[2] <= _BLANK_ATTRS):
                return move
            bridge += len(cell.char.encode())
            if bridge >= move:
                return move
        return min(move, bridge)

    def minimum_since(self, before):
        """(changed cells, fewest bytes) from the snapshot before to now."""
        looks, _, cursor, visible, state = before
        changed = 0
        total = 0
        pos = cursor
        for r in range(ROWS):
            c = 0
            while c < COLUMNS:
                if self.cells[r][c].look() == looks[r][c]:
                    c += 1
                    continue
                if pos != (r, c):
                    total += self._reach(pos, r, c, state)
                while c < COLUMNS and self.cells[r][c].look() != looks[r][c]:
                    cell = self.cells[r][c]
                    want = (cell.fg, cell.bg, cell.attrs)
                    if cell.look()[0] == " " and len(cell.look()) == 2:
                        want = (state[0], cell.bg, state[2] & _BLANK_ATTRS)  # a blank takes what is in force
                    total += self.pricing.switch(state, want) + len(cell.char.encode())
                    state = want
                    changed += 1
                    c += 1
                pos = (r, c)
        end = (self.row, self.col)
        if (changed or cursor != end) and pos != end:
            total += self.pricing.move(pos, *end)
        if visible != self.cursor_visible:
            caps = self.pricing.caps
            total += (min(x for x in (caps.cost("cnorm"), caps.cost("cvvis"), 99) if x) if self.cursor_visible
                      else caps.cost("civis") or 0)
        return changed, total
