#!/usr/bin/env python3
"""Writes the figures page (markdown, standard output) from what
bench/report.sh left in its work folder."""
import argparse
import datetime
import json
import os
import platform
import subprocess
import xml.etree.ElementTree as ET

ap = argparse.ArgumentParser()
ap.add_argument("--work", required=True)
ap.add_argument("--root", required=True)
ap.add_argument("--min-time", required=True)
ap.add_argument("--fuzz-time", required=True)
ap.add_argument("--jobs", required=True)
ap.add_argument("--benches", nargs="+", required=True)
a = ap.parse_args()
w = a.work


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def ratios(path):
    """name -> (ratio or None, error text) of one benchmark program's JSON."""
    try:
        runs = json.loads(read(path) or "{}").get("benchmarks", [])
    except ValueError:
        return {}
    rows = {}
    for r in runs:
        err = r.get("error_occurred", False)
        rows[r["name"]] = (None if err or "ratio" not in r else float(r["ratio"]),
                           r.get("error_message", "error") if err else "")
    return rows


def last_line(text):
    lines = [l for l in text.strip().splitlines() if l.strip()]
    return lines[-1].strip() if lines else ""


def git(*args):
    try:
        return subprocess.run(["git", "-C", a.root, *args], capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


out = []
p = out.append
p("# Figures")
p("")
p(f"Made by `bash bench/report.sh -b {a.min_time} -f {a.fuzz_time}` on "
  f"{datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}, commit {git('rev-parse', '--short', 'HEAD')}, "
  f"{platform.machine()} with {os.cpu_count()} CPUs ({a.jobs} jobs); the armhf column runs under qemu-arm "
  f"on the same machine, so it shows the ratios of the camera's code, not its speed.")
p("Short runs: the figures are indicative; rerun with the defaults (`bash bench/report.sh`: 0.5 s per "
  "benchmark, 60 s per fuzz target) or longer for a release.")
p("")

# ---- ratios
p("## Benchmarks: ratio against the anchor")
p("")
p("`ratio` is our time over the anchor's in the same loop (bench/paired.h): below 1 is faster than the "
  "anchor. Release -O2, each benchmark on a scratch device (camcore-sandbox).")
p("")
p("| program | benchmark | native | armhf (qemu-arm) |")
p("|---|---|---:|---:|")
notes = []
for b in a.benches:
    nat = ratios(os.path.join(w, f"{b}.native.json"))
    arm = ratios(os.path.join(w, f"{b}.armhf.json"))
    names = list(nat) + [n for n in arm if n not in nat]
    shown = 0
    for n in names:
        rn, en = nat.get(n, (None, ""))
        ra, ea = arm.get(n, (None, ""))
        if rn is None and ra is None and not en and not ea:
            continue  # a benchmark without an anchor
        fmt = lambda r, e: f"{r:.3f}" if r is not None else ("error" if e else "–")
        p(f"| {b[len('bench_'):]} | {n} | {fmt(rn, en)} | {fmt(ra, ea)} |")
        shown += 1
        for abi, e in (("native", en), ("armhf", ea)):
            if e:
                notes.append(f"{b} {n} ({abi}): {e}")
    for abi in ("native", "armhf"):
        if not (nat if abi == "native" else arm):
            err = [l.strip() for l in read(os.path.join(w, f"{b}.{abi}.err")).splitlines() if l.strip()]
            code = next((l for l in reversed(err) if l.startswith("exit ")), "")
            text = next((l for l in reversed(err) if not l.startswith("exit ")), "no output")
            why = f"{text} ({code})" if code else text
            notes.append(f"{b} ({abi}): not measured: {why}")
    if shown == 0 and (nat or arm):
        notes.append(f"{b}: no benchmark with an anchor ratio")
p("")
if notes:
    p("Not measured or failed:")
    p("")
    for n in notes:
        p(f"- {n}")
    p("")

# ---- memory
p("## Memory of the main paths")
p("")
p("Native Release build, each path a separate process (bench/memory/probe.c, and tools/streamdemo for the "
  "stream reader). Resident: peak RSS from `/usr/bin/time -f %M`. Heap: valgrind massif's peak of heap "
  "blocks with their overhead. Beyond the C runtime: resident size over that of the same C program "
  "linked without camcore.")
p("")
mem = {}
for line in read(os.path.join(w, "memory.txt")).splitlines():
    f = line.split()
    if len(f) == 5:
        mem[f[0]] = f
what = {
    "runtime": "C runtime alone (no camcore)",
    "loaded": "camcore loaded, nothing called",
    "client": "request channel opened, configuration read from the system server",
    "client_static": "the same client linked with libcamcore.a",
    "reader": "stream reader: 50 frames of a 640x480 H.264 stream on a reader thread (C++ program)",
    "search": "record search of one month over a full card (4 event types x 31 days x 1440 recordings)",
}
base = int(mem["runtime"][1]) if "runtime" in mem and mem["runtime"][1].isdigit() else None
pbase = int(mem["runtime"][4]) if "runtime" in mem and mem["runtime"][4].isdigit() else None
p("| path | peak resident | beyond the C runtime | private dirty (beyond) | peak heap | exit (time/massif) |")
p("|---|---:|---:|---:|---:|---|")
for k in ("runtime", "loaded", "client", "client_static", "reader", "search"):
    if k not in mem:
        p(f"| {what[k]} | – | – | – | – | not run |")
        continue
    _, rss, heap, st, priv = mem[k]
    rss_kb = int(rss) if rss.isdigit() else None
    beyond = f"{rss_kb - base} KB" if rss_kb is not None and base is not None and k != "runtime" else "–"
    pv = f"{priv} KB" if priv.isdigit() else "–"
    if priv.isdigit() and pbase is not None and k != "runtime":
        pv += f" ({int(priv) - pbase} KB)"
    p(f"| {what[k]} | {rss_kb if rss_kb is not None else '–'} KB | {beyond} | {pv} | {int(heap) / 1024:.1f} KB | {st} |")
p("")
p("Peak resident counts every page of the shared libraries the process touched (libcamcore, libstdc++, "
  "libixml), which all processes of the camera share; private dirty counts what the process holds alone "
  "(read from /proc/self/smaps_rollup as it exits; the stream reader is not a probe and has none).")
p("")
for k in ("client", "client_static"):
    if k in mem and base is not None and mem[k][1].isdigit():
        extra = int(mem[k][1]) - base
        line = f"Goal: a client adds under 1 MB beyond its C runtime. {what[k].capitalize()}: {extra} KB resident"
        if mem[k][4].isdigit() and pbase is not None:
            line += f", {int(mem[k][4]) - pbase} KB private dirty"
        p(line + f" ({'met' if extra < 1024 else 'not met'} by the resident size).")
p("")

# ---- reliability
p("## Reliability")
p("")
p("The kill and stress tests of the suite (sanitizer build, each on its own private device), and what each "
  "counts:")
p("")
counts = {
    "config.DocumentSave.DeathAtAnyStepLeavesOldOrNew":
        "the saver dies before every step of a save and after the last (fault hook); the document reads old or new each time",
    "config.DocumentSave.KilledSaverLeavesOldOrNew":
        "24 SIGKILLs at arbitrary moments of a saving loop (30 KB and 60 KB documents); old or new each time",
    "system.EventLogWriters.KilledWriterLeavesEveryFileWhole":
        "40 SIGKILLs of a log writer in its appends, truncations and rotations; every file whole, backup index right",
    "system.EventLogWriters.ConcurrentProcessesLoseAndMixNothing":
        "4 writer processes x 150 lines: 600 lines, each exactly once and whole",
    "media.StreamStress.WriterAndEightReaders":
        "a writer on two video streams and audio, 8 reader threads in 4 processes (one slow): no torn, reordered or stale frame",
    "sysreq.SysReqStress.ProcessesAndThreadsGetTheirOwnReplies":
        "4 client processes x 300 requests (3 threads each) beside a stuck client: 1200 replies, each to its own request",
}
cases = {}
try:
    for tc in ET.parse(os.path.join(w, "reliability.xml")).getroot().iter("testcase"):
        st = ("failed" if tc.find("failure") is not None else
              "passed" if tc.get("status") == "run" else tc.get("status") or "?")
        cases[tc.get("name")] = (st, float(tc.get("time") or 0))
except (OSError, ET.ParseError):
    pass
p("| test | what it counts | result | seconds |")
p("|---|---|---|---:|")
for name, desc in counts.items():
    st, t = cases.get(name, ("not run", 0.0))
    p(f"| {name} | {desc} | {st} | {t:.1f} |")
p("")
p(f"Fuzz executions per target in {a.fuzz_time} s each (`bash fuzz/campaign.sh -t {a.fuzz_time} -j {a.jobs}`, "
  "libFuzzer with ASan and UBSan, starting from fuzz/corpus/):")
p("")
fuzz = read(os.path.join(w, "fuzz.txt")).strip().splitlines()
rows = [l.split() for l in fuzz if l.split() and l.split()[0] != "target" and len(l.split()) == 5]
if rows:
    p("| target | executions | exec/s | runs | crashing inputs found |")
    p("|---|---:|---:|---:|---:|")
    for r in rows:
        p("| " + " | ".join(r) + " |")
    p("")
    p(f"Total {sum(int(r[1]) for r in rows)} executions; {last_line(chr(10).join(fuzz))}.")
else:
    p("The campaign did not run: " + (last_line(read(os.path.join(w, "fuzz.err"))) or "no output"))
p("")

p("## Rerun")
p("")
p("```sh")
p("bash bench/report.sh                    # this page: docs/figures.md (defaults: -b 0.5 -f 60)")
p("bash bench/report.sh -b 0.05 -f 10      # a quick look")
p("bash fuzz/campaign.sh -t 600            # the fuzz campaign alone, 10 minutes per target")
p("```")
p("")
p("Build trees: build/report-native, build/report-armhf, build/asan (the suite's), build/fuzz "
  "(CAMCORE_BUILD_DIR moves them); the raw output stays in build/report-work.")
print("\n".join(out))
