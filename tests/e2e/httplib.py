"""The console's HTTP side for the end-to-end checks: a free loopback port,
plain requests, a PNG reader (the console's palette pictures and the
browser's RGBA ones), a private Prometheus and a headless Chromium, each
with its own configuration in the work directory and stopped on exit."""

import base64
import http.client
import json
import os
import shlex
import shutil
import socket
import struct
import subprocess
import sys
import time
import urllib.parse
import urllib.request
import zlib

import e2elib
from e2elib import CheckFailed, log

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROMETHEUS_SHARE = os.path.join(SOURCE, "share", "trv_lk70", "prometheus")


def use_debian_python(*modules):
    """Debian's python3-* packages are for Debian's python3: a check that
    needs them and was started by another python3 runs again under it."""
    try:
        for module in modules:
            __import__(module)
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.access(system, os.X_OK):
            os.execv(system, [system, *sys.argv])
        print(f"python modules {', '.join(modules)} are not installed: check skipped")
        raise SystemExit(e2elib.SKIP)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def require(*programs):
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        print(f"not installed: {', '.join(missing)}: check skipped")
        raise SystemExit(e2elib.SKIP)


def get(port, path, method="GET", headers=None, timeout=5):
    """(status, headers as a dict of lower-case names, body bytes)."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
    finally:
        connection.close()


def start_console_with_http(rig, port, env=None):
    variables = {"TRV_LK70_HTTP": f"127.0.0.1:{port}"}
    variables.update(env or {})
    rig.start_with_stored_settings(env=variables)
    e2elib.wait_until(lambda: _answers(port), 10, f"the console's HTTP server on port {port}")


def _answers(port):
    try:
        return get(port, "/metrics", timeout=1)[0] == 200
    except OSError:
        return False


# ---------------------------------------------------------------- PNG

def read_png(data):
    """(width, height, rows of (r, g, b) tuples) of a non-interlaced 8-bit
    PNG: palette, RGB or RGBA."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise CheckFailed("not a PNG")
    at, chunks, palette = 8, [], None
    width = height = colour_type = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _c, _f, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0:
                raise CheckFailed(f"PNG of depth {depth}, interlace {interlace}")
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            chunks.append(body)
    channels = {3: 1, 2: 3, 6: 4}[colour_type]
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 1:
            rows.append([palette[v] for v in line])
        else:
            rows.append([tuple(line[k:k + 3]) for k in range(0, stride, channels)])
    return width, height, rows


def differing_cells(a, b):
    """(row, column) of the 8 x 16 cells whose pixels differ (1-based)."""
    out = set()
    for y, (ra, rb) in enumerate(zip(a, b)):
        if ra != rb:
            for x, (pa, pb) in enumerate(zip(ra, rb)):
                if pa != pb:
                    out.add((y // 16 + 1, x // 8 + 1))
    return sorted(out)


# ---------------------------------------------------------------- Prometheus

class Prometheus:
    """Debian's prometheus with a configuration, rules and storage of its
    own, scraping the given targets every second through a file of
    targets (file-based service discovery)."""

    def __init__(self, workdir, targets):
        self.workdir = workdir
        self.port = free_port()
        self.targets_file = os.path.join(workdir, "targets.json")
        with open(self.targets_file, "w") as f:
            json.dump([{"targets": [f"127.0.0.1:{p}" for p in targets], "labels": {"station": "e2e"}}], f)
        self.config = os.path.join(workdir, "prometheus.yml")
        rules = os.path.join(PROMETHEUS_SHARE, "trv_lk70-rules.yml")
        with open(self.config, "w") as f:
            f.write(f"""global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files:
  - {rules}
scrape_configs:
  - job_name: trv_lk70
    file_sd_configs:
      - files: [{self.targets_file}]
        refresh_interval: 1s
""")
        self.output = os.path.join(workdir, "prometheus.out")
        self.process = None
        e2elib.on_exit(self.stop)

    def start(self):
        command = ["prometheus", f"--config.file={self.config}",
                   f"--storage.tsdb.path={os.path.join(self.workdir, 'prometheus-data')}",
                   f"--web.listen-address=127.0.0.1:{self.port}"]
        log("prometheus: " + " ".join(shlex.quote(a) for a in command))
        with open(self.output, "w") as out:
            self.process = subprocess.Popen(command, cwd=self.workdir, stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        pid = self.process.pid
        e2elib.stop_even_if_killed(f"grep -qF {shlex.quote(self.config)} /proc/{pid}/cmdline && kill {pid}")
        e2elib.wait_until(self._ready, 20, "Prometheus to be ready", interval=0.2, describe=self.transcript)

    def _ready(self):
        if self.process.poll() is not None:
            raise CheckFailed("prometheus ended:\n" + self.transcript())
        try:
            return get(self.port, "/-/ready", timeout=1)[0] == 200
        except OSError:
            return False

    def transcript(self):
        with open(self.output, errors="replace") as f:
            return f.read()[-3000:]

    def query(self, expression):
        """The instant vector as {frozenset of labels: value}."""
        status, _h, body = get(self.port, "/api/v1/query?" + urllib.parse.urlencode({"query": expression}))
        if status != 200:
            raise CheckFailed(f"query {expression}: HTTP {status}: {body[:300]!r}")
        result = json.loads(body)["data"]["result"]
        return {frozenset(r["metric"].items()): float(r["value"][1]) for r in result}

    def value(self, expression):
        values = list(self.query(expression).values())
        return values[0] if len(values) == 1 else None

    def stop(self):
        e2elib.stop_process(self.process)


# ---------------------------------------------------------------- Chromium

def start_chromium(workdir):
    """Chromium headless under chromedriver (Selenium), with a fresh profile,
    nothing of its own on the network, and the network log kept."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={os.path.join(workdir, 'chromium-profile')}", "--window-size=800,700",
                     "--force-device-scale-factor=1", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service(shutil.which("chromedriver"), log_path=os.path.join(workdir, "chromedriver.log"))
    log("chromium: headless under chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    e2elib.on_exit(driver.quit)
    return driver


def requested_urls(driver, document_prefix):
    """Every URL asked for by documents loaded from document_prefix (not
    the browser's own pages) since the last call."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            params = message["params"]
            if params.get("documentURL", "").startswith(document_prefix):
                urls.append(params["request"]["url"])
    return urls


def canvas_png(driver):
    data = driver.execute_script("return document.getElementById('screen').toDataURL('image/png');")
    return base64.b64decode(data.split(",", 1)[1])
