#!/usr/bin/env python3
"""The console's JSON documents against their schemas (docs/http/), with the
console polling the simulator: /api/v1/status shows a fault that cleared as
latched and readings as the screen shows them; /api/v1/faults gives the
fault history as trv_lk70 --faults does, filtered by device, as JSON and
CSV; the examples in docs/ hold to the schemas too; every reply carries
Cache-Control, Content-Type and X-Content-Type-Options."""

import json
import os
import subprocess

import httplib

httplib.use_debian_python("jsonschema")

import jsonschema  # noqa: E402

import e2elib  # noqa: E402
from e2elib import expect, log  # noqa: E402

DOCS = os.path.join(httplib.SOURCE, "docs", "http")


def schema(name):
    with open(os.path.join(DOCS, name)) as f:
        return json.load(f)


def validate(document, schema_document, what):
    errors = sorted(jsonschema.Draft7Validator(schema_document).iter_errors(document), key=str)
    expect(not errors, f"{what} breaks its schema: " + "; ".join(
        f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in errors[:5]))


def fault_records(body):
    """The records of a format=json reply: an array, or (from a history
    reader that gives JSON lines) one record a line."""
    text = body.decode()
    try:
        document = json.loads(text)
        if isinstance(document, list):
            return document, True
    except ValueError:
        pass
    return [json.loads(line) for line in text.splitlines() if line.strip()], False


def check():
    status_schema, faults_schema = schema("status.schema.json"), schema("faults.schema.json")
    record_schema = dict(faults_schema["definitions"]["record"], definitions=faults_schema["definitions"])
    for name, document_schema in (("status.example.json", status_schema), ("faults.example.json", faults_schema)):
        with open(os.path.join(DOCS, name)) as f:
            validate(json.load(f), document_schema, f"docs/http/{name}")

    rig = e2elib.Rig("http-documents", ["--address", "1", "--baud", "9600", "--parity", "EV"])
    port = httplib.free_port()
    httplib.start_console_with_http(rig, port)
    tmux = rig.tmux
    tmux.wait(lambda s: s.has(7, 23, "OK ") and s.has(7, 49, "OK ") and s.has(7, 75, "OK "), 30,
              "the fault indicators of all three devices")
    rig.sim.control("fault A HPA on")
    tmux.wait_text(12, 49, "FLT", 30)
    rig.sim.control("fault A HPA off")
    tmux.wait_text(12, 49, "OK*", 30)

    def unit_a():
        _s, _h, body = httplib.get(port, "/api/v1/status")
        document = json.loads(body)
        return document, next(d for d in document["devices"] if d["device"] == "Unit A")

    e2elib.wait_until(lambda: unit_a()[1]["latched_faults"], 3, "the latched HPA in the status document")
    document, device = unit_a()
    validate(document, status_schema, "/api/v1/status")
    expect([f["indicator"] for f in device["latched_faults"]] == ["HPA"], f"latched: {device['latched_faults']}")
    tuv = next(r for r in device["readings"] if r["field"] == "TUV")
    expect(tuv.get("unit") == "volts" and f"TUV = {tuv['shown']}" in tmux.screen().text(20, 27, 26),
           f"TUV in the document: {tuv}")
    log("status document: valid, HPA latched, readings as shown")

    status, headers, body = httplib.get(port, "/api/v1/faults?format=json")
    expect(status == 200 and headers["content-type"] == "application/json", f"faults: {status} {headers}")
    records, array = fault_records(body)
    if array:
        validate(records, faults_schema, "/api/v1/faults")
    for record in records:
        validate(record, record_schema, "a record of /api/v1/faults")
    expect([r["code"] for r in records if r["device"] == "Unit A"] == ["HPA"], f"records: {records}")
    # The same as the command line gives for the same folder.
    cli = subprocess.run([os.path.join(rig.build, "trv_lk70"), "--faults", rig.workdir, "--format", "json"],
                         capture_output=True)
    expect(cli.returncode == 0 and cli.stdout == body, f"--faults differs:\n{cli.stdout!r}\n{body!r}")
    _s, _h, body = httplib.get(port, "/api/v1/faults?device=B&format=json")
    expect(not fault_records(body)[0], f"unit B's records: {body!r}")
    status, headers, body = httplib.get(port, "/api/v1/faults?device=Unit%20A&format=csv")
    lines = body.decode().split("\r\n")
    expect(status == 200 and headers["content-type"].startswith("text/csv") and lines[0] == "time,device,code,fault"
           and "HPA" in lines[1], f"CSV: {status} {headers.get('content-type')} {lines[:3]}")
    status, _h, body = httplib.get(port, "/api/v1/faults?since=soon")
    expect(status == 400, f"since=soon: {status} {body!r}")
    log("fault history: valid, the same as --faults, filtered, as CSV")

    for path, method in (("/", "GET"), ("/metrics", "GET"), ("/api/v1/status", "HEAD"), ("/screen.png", "GET"),
                         ("/api/v1/faults", "GET"), ("/missing", "GET"), ("/metrics", "POST")):
        status, headers, _b = httplib.get(port, path, method=method)
        for name in ("cache-control", "content-type", "x-content-type-options", "content-security-policy"):
            expect(name in headers, f"{method} {path} ({status}) lacks {name}: {headers}")
        expect(headers["x-content-type-options"] == "nosniff", f"{method} {path}: {headers}")

    tmux.keys("F7")
    expect(rig.wait_exit(10) == 0, "exit status is not 0")


if __name__ == "__main__":
    e2elib.main(check)
