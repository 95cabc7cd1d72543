"""A model of the terminal the console writes to, for the benchmarks: it
follows the byte stream (the escape sequences a terminfo-driven program
sends to an xterm-like terminal) and tells, for each update, which cells
changed and the fewest bytes that could have changed them.

The fewest bytes of an update: for every run of changed cells in a row, a
cursor move to its first cell ("ESC [ row ; column H"), the characters, and
before each cell whose attributes differ from those in force a switch with
only the parameters that differ (a switch back to normal, "0", where an
attribute ends); then one move to where the cursor is left, and a cursor
visibility switch where visibility changed. A blank that shows only its
background counts as unchanged when only its text colour differs.
"""

import re

ROWS, COLUMNS = 30, 80
_CSI = re.compile(rb"\x1b\[([0-9;?<=>]*)([ -/]*)([@-~])")
_BLANK_ATTRS = frozenset(("bold",))  # attributes that do not show on a blank


class Cell:
    __slots__ = ("char", "fg", "bg", "attrs")

    def __init__(self, char=" ", fg=None, bg=None, attrs=frozenset()):
        self.char, self.fg, self.bg, self.attrs = char, fg, bg, attrs

    def look(self):
        if self.char == " " and self.attrs <= _BLANK_ATTRS:
            return (" ", self.bg)
        return (self.char, self.fg, self.bg, self.attrs)


def _sgr_bytes(old, new):
    """Length of the shortest switch from attributes old to new; each is
    (fg, bg, attrs)."""
    if old == new:
        return 0
    ofg, obg, oattrs = old
    nfg, nbg, nattrs = new
    params = []
    if oattrs - nattrs:
        params.append("0")
        ofg = obg = None
        oattrs = frozenset()
    codes = {"bold": "1", "underline": "4", "blink": "5", "reverse": "7", "dim": "2"}
    params += [codes.get(a, "1") for a in sorted(nattrs - oattrs)]

    def colour(c, base, bright):
        if c is None:
            return str(base + 9)
        if c < 8:
            return str(base + c)
        if c < 16:
            return str(bright + c - 8)
        return f"{base + 8};5;{c}"

    if nfg != ofg:
        params.append(colour(nfg, 30, 90))
    if nbg != obg:
        params.append(colour(nbg, 40, 100))
    return len("\x1b[" + ";".join(params) + "m") if params else 0


class Terminal:
    def __init__(self):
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
        move = len(f"\x1b[{r + 1};{c + 1}H")
        if pos[0] != r or pos[1] > c:
            return move
        bridge = 0
        for k in range(pos[1], c):
            cell = self.cells[r][k]
            blank = cell.look()[0] == " " and len(cell.look()) == 2
            if not blank and (cell.fg, cell.bg, cell.attrs) != state:
                return move
            if blank and cell.bg != state[1]:
                return move
            bridge += len(cell.char.encode())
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
                    total += _sgr_bytes(state, want) + len(cell.char.encode())
                    state = want
                    changed += 1
                    c += 1
                pos = (r, c)
        if changed and pos != (self.row, self.col):
            total += len(f"\x1b[{self.row + 1};{self.col + 1}H")
        elif not changed and cursor != (self.row, self.col):
            total += len(f"\x1b[{self.row + 1};{self.col + 1}H")
        if visible != self.cursor_visible:
            total += len("\x1b[?25h")
        return changed, total
