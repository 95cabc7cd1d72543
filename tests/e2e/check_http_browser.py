#!/usr/bin/env python3
"""The live screen in a real browser: Debian's chromium headless (under
chromedriver, driven by Selenium) opens the console's page. Its 640 x 480
picture equals the console's own PNG of the same screen pixel for pixel; a
value changed in the simulator shows in the browser within 1 s of the
console showing it; under the picture a line says the view is read-only
and that the console is monitor-only; the page asks nothing of any server
but the console, and runs under the console's Content-Security-Policy with
no violation."""

import time

import httplib

httplib.use_debian_python("selenium")

import e2elib  # noqa: E402
from e2elib import CheckFailed, expect, log  # noqa: E402

TEXT = "return document.getElementById('text').textContent;"


def screen_text(driver):
    return driver.execute_script(TEXT).split("\n")


def check():
    httplib.require("chromium", "chromedriver")
    rig = e2elib.Rig("http-browser", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    port = httplib.free_port()
    httplib.start_console_with_http(rig, port, env={"TRV_LK70_MONITOR_ONLY": "1"})
    tmux = rig.tmux
    tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
              "the fault indicators of all three devices")

    driver = httplib.start_chromium(rig.workdir)
    origin = f"http://127.0.0.1:{port}"
    driver.get(origin + "/")
    e2elib.wait_until(lambda: driver.execute_script(
        "return Number(document.getElementById('screen').dataset.updates || 0);") >= 1, 10,
        "the first screen in the browser")
    line = driver.execute_script("return document.getElementById('line').textContent;")
    expect("Read-only view" in line and "monitor-only" in line and "not monitor-only" not in line,
           f"the line under the screen: {line!r}")

    # The picture: the canvas against /screen.png, taken while nothing changed
    # between two looks at the canvas.
    last = {}

    def same_picture():
        before = httplib.canvas_png(driver)
        _s, _h, png = httplib.get(port, "/screen.png")
        after = httplib.canvas_png(driver)
        if before != after:
            return False
        w1, h1, browser = httplib.read_png(after)
        w2, h2, console = httplib.read_png(png)
        expect((w1, h1, w2, h2) == (640, 480, 640, 480), f"pictures of {w1}x{h1} and {w2}x{h2}")
        last["cells"] = httplib.differing_cells(browser, console)
        return not last["cells"]

    try:
        e2elib.wait_until(same_picture, 15, "the browser's picture to equal the console's PNG", interval=0.3)
    except CheckFailed:
        raise CheckFailed(f"cells that differ: {last.get('cells', [])[:40]}")
    log("the browser's 640 x 480 picture equals /screen.png pixel for pixel")

    # A value changed on the equipment.
    rig.sim.control("set A tuv 11.4")
    tmux.wait(lambda s: "TUV = 11.4" in s.text(20, 27, 26), 30, "TUV = 11.4 for unit A on the console")
    shown = time.monotonic()
    e2elib.wait_until(lambda: "TUV = 11.4" in screen_text(driver)[19][26:52], 1, "11.4 for TUV in the browser",
                      interval=0.02, describe=lambda: "\n".join(screen_text(driver)))
    log(f"the new value in the browser {time.monotonic() - shown:.2f} s after the console showed it")

    # Nothing asked of anyone but the console; no policy violation.
    urls = httplib.requested_urls(driver, origin + "/")
    foreign = [u for u in urls if not u.startswith(origin + "/")]
    expect(urls and not foreign, f"requests outside the console: {foreign} (all: {urls})")
    messages = [e["message"] for e in driver.get_log("browser")]
    violations = [m for m in messages if "Content Security Policy" in m or "Refused" in m]
    expect(not violations, f"the page breaks its Content-Security-Policy: {violations}")
    log(f"{len(urls)} requests, all to {origin}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
