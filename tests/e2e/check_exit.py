#!/usr/bin/env python3
"""F7 ends the console with exit status 0 and gives the terminal back as it
found it: line settings (stty -a) unchanged, the normal screen with the
shell's text on it, cursor shown, no keypad or mouse modes left on, and
nothing but the pane's own text after the console's output."""

import e2elib
from e2elib import expect, log

# Pane modes a full-screen program may switch on and must switch off.
MODES = ("alternate_on", "cursor_flag", "keypad_flag", "keypad_cursor_flag", "insert_flag",
         "mouse_any_flag", "mouse_button_flag", "mouse_standard_flag", "origin_flag", "wrap_flag")


def check():
    rig = e2elib.Rig("exit", ["--address", "1"])
    # The modes of a plain shell in the same kind of pane, to compare with.
    reference = e2elib.Tmux("exit-reference")
    reference.start("sh -c 'printf \"console ended\\n\"; exec sleep 3600'", rig.workdir)
    reference.wait_contains("console ended")
    fmt = " ".join("#{%s}" % m for m in MODES)
    modes_of_shell = reference.display(fmt)
    reference.kill()

    rig.start_with_stored_settings()
    rig.tmux.wait_contains("STATUS SCREEN", 15)
    expect(rig.tmux.display("#{alternate_on}") == "1", "the console did not use the full screen")
    rig.tmux.keys("F7")
    status = rig.wait_exit(10)
    expect(status == 0, f"exit status {status}, expected 0")

    screen = rig.tmux.wait_contains("console ended", 5)
    modes_after = rig.tmux.display(fmt)
    expect(modes_after == modes_of_shell,
           "terminal modes after the console differ from a fresh shell's:\n"
           + "\n".join(f"  {m}: {a} (fresh {b})" for m, a, b in
                       zip(MODES, modes_after.split(), modes_of_shell.split()) if a != b))

    # What is left on the normal screen: the marker alone on the first row,
    # and nothing else (no stray escape-sequence remnants).
    text = [line.rstrip() for line in screen.lines]
    expect(text[0] == "console ended" and not any(text[1:]),
           "the normal screen holds more than the shell's output", screen)
    styled = rig.tmux.screen(styled=True)
    expect(all(c.fg is None and c.bg is None and not c.bold for row in styled.cells for c in row),
           "colours or attributes are left on the normal screen")

    with open(rig.path("stty.before")) as f:
        before = f.read()
    with open(rig.path("stty.after")) as f:
        after = f.read()
    expect(before == after, f"stty -a differs:\nbefore:\n{before}\nafter:\n{after}")
    log("exit status 0, terminal restored")


if __name__ == "__main__":
    e2elib.main(check)
