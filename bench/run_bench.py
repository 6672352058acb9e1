#!/usr/bin/env python3
"""Runs every benchmark, prints each figure as a ratio against its floor
measured in the same run, and writes bench/results.md."""
import datetime
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = os.path.join(ROOT, BUILD, "src/korvi-vpn")
BARE = os.path.join(ROOT, BUILD, "bench/bare_window")
CONNECTED = os.path.join(ROOT, BUILD, "bench/connected_window")
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
FRAME_LINE = re.compile(r"Frame (rendered|prepared)")
SCREEN_CONF = os.path.join(tempfile.mkdtemp(prefix="korvi-bench-"), "screen.json")
with open(SCREEN_CONF, "w") as f:
    json.dump({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1920, "height": 1080,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}, f)

rows = []
ANALYSIS = "## Analysis"


def row(name, value, floor, unit, ratio, goal):
    """A figure against its floor; a goal of None marks a figure shown for
    comparison only."""
    ok = "" if goal is None else "met" if ratio <= goal else "missed"
    rows.append((name, value, floor, unit, ratio, goal, ok))
    print(f"{name:58s} {value:10.2f} {floor:10.2f} {unit:4s} ratio {ratio:5.2f} (goal <= {goal}) {ok}", flush=True)


def app_env(platform, home, renderer=None):
    env = dict(os.environ)
    # The client picks its scene graph itself (KORVI_RENDERER=auto) unless a
    # figure asks for one.
    env.pop("QT_QUICK_BACKEND", None)
    env.pop("KORVI_RENDERER", None)
    if renderer:
        env["KORVI_RENDERER"] = renderer
    env.update({
        "QT_QPA_PLATFORM": platform,
        "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true",
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        # Nothing outside this machine: every host is a closed local port.
        "KORVI_API_HOST": "127.0.0.1:9", "KORVI_PANEL_HOST": "127.0.0.1:9",
        "KORVI_PORTAL_HOST": "127.0.0.1:9", "KORVI_WEBMAIL_HOST": "127.0.0.1:9",
        "KORVI_TUNNEL": "simulated",
    })
    return env


def peak_rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def first_frame(binary, platform, renderer=None, args=()):
    """Seconds from exec to the first rendered frame, and the peak RSS then."""
    with tempfile.TemporaryDirectory(prefix="korvi-home-") as home:
        start = time.monotonic()
        proc = subprocess.Popen([binary, *args], env=app_env(platform, home, renderer), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        try:
            for line in proc.stderr:
                if FRAME_LINE.search(line):
                    elapsed = time.monotonic() - start
                    return elapsed, peak_rss_kb(proc.pid)
            raise RuntimeError(f"{binary} ended without a frame")
        finally:
            proc.kill()
            proc.wait()


def find_window(args):
    for _ in range(100):
        out = subprocess.run(["xdotool", "search", *args], capture_output=True, text=True).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.1)
    raise RuntimeError(f"no window for {args}")


def put_away(binary):
    """Takes the window off the screen the way a user would: the client is
    minimised with its own title-bar button (there is no window manager to
    ask), the floor window is unmapped."""
    if binary != BARE:
        wid = find_window(["--name", "^PELM Ruzuvodoz$"])
        width = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                   text=True, check=True).stdout.split("WIDTH=")[1].split()[0])
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(width - 115), "23", "click", "1"], check=True)
    else:
        subprocess.run(["xdotool", "windowunmap", find_window(["--class", "bare_window"])], check=True)


def idle_cpu(binary, hidden, renderer=None):
    """CPU seconds over 10 s of an idle window, shown or put away."""
    with tempfile.TemporaryDirectory(prefix="korvi-home-") as home:
        env = app_env("xcb", home, renderer)
        env.pop("QT_LOGGING_RULES")
        proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            if hidden:
                put_away(binary)
                time.sleep(1)
            before = cpu_seconds(proc.pid)
            time.sleep(10)
            return cpu_seconds(proc.pid) - before
        finally:
            proc.kill()
            proc.wait()


def alternate(fn, runs, client=APP):
    app, bare = [], []
    for _ in range(runs):
        app.append(fn(client))
        bare.append(fn(BARE))
    return app, bare


def bench_server_list():
    """Adds the four ratios; returns the growth line."""
    out = subprocess.run([os.path.join(ROOT, BUILD, "bench/bench_server_list"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                          "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name, size = b["run_name"].split("/")[:2]
            medians[(name, int(size))] = b["real_time"]
    for size in (100, 1000, 10000, 100000):
        mapped, bare = medians[("serverListMapping", size)], medians[("bareParse", size)]
        row(f"server list mapping, {size} servers", mapped / 1000, bare / 1000, "ms", mapped / bare, 1.5)
    per_item_small = medians[("serverListMapping", 1000)] / 1000
    per_item_large = medians[("serverListMapping", 100000)] / 100000
    growth = (f"Server list growth: {per_item_small * 1000:.2f} ns per server at 1,000, "
              f"{per_item_large * 1000:.2f} ns at 100,000.")
    print(f"  {growth}")
    return growth


def bench_catalogue_load():
    """The whole road of a server list, reply to catalogue; returns its line."""
    out = subprocess.run([os.path.join(ROOT, BUILD, "bench/bench_catalogue_load"), "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[int(b["run_name"].split("/")[1])] = b["real_time"]
    sizes = sorted(medians)
    times = ", ".join(f"{medians[n]:.1f} ms at {n:,}" for n in sizes)
    per_server = ", ".join(f"{medians[n] / n * 1000:.1f} µs at {n:,}" for n in sizes if n >= 10000)
    line = (f"Server list from reply bytes to the catalogue (HTTPS, decoding, masked console lines, mapping): "
            f"{times}; per server {per_server} (linear when these agree).")
    print(f"  {line}")
    return line


def bench_startup(platform, label, time_goal, rss_goal, renderer=None, floor_args=()):
    """The floor keeps Qt's own choice of scene graph in every row; only the
    client is told which one to use."""
    app, bare = alternate(lambda b: first_frame(b, platform, renderer if b != BARE else None,
                                                floor_args if b == BARE else ()), RUNS)
    row(f"start-up to first frame ({label})", statistics.median(a for a, _ in app) * 1000,
        statistics.median(b for b, _ in bare) * 1000, "ms",
        statistics.median(a for a, _ in app) / statistics.median(b for b, _ in bare), time_goal)
    row(f"peak RSS at first frame ({label})", statistics.median(r for _, r in app) / 1024,
        statistics.median(r for _, r in bare) / 1024, "MiB",
        statistics.median(r for _, r in app) / statistics.median(r for _, r in bare), rss_goal)


def bench_idle_shown(label, client, goal, renderer=None):
    app, bare = alternate(lambda b: idle_cpu(b, False, renderer if b != BARE else None), 3, client)
    a, b = statistics.median(app), statistics.median(bare)
    row(f"idle CPU over 10 s, window shown, {label} (Xvfb)", a, b, "s", a / b if b else float("inf"), goal)


def bench_idle():
    # This machine has no GPU: the client draws with the software scene graph
    # by itself; the OpenGL rows show what it would cost on llvmpipe.
    bench_idle_shown("disconnected", APP, 0.2)
    bench_idle_shown("connected", CONNECTED, 0.2)
    bench_idle_shown("disconnected, OpenGL forced", APP, None, "opengl")
    bench_idle_shown("connected, OpenGL forced", CONNECTED, None, "opengl")
    try:
        app_hidden, bare_hidden = alternate(lambda b: idle_cpu(b, True), 3)
    except RuntimeError as failure:
        print(f"idle CPU over 10 s, window minimised: not measured ({failure})")
        return
    a, b = statistics.median(app_hidden), statistics.median(bare_hidden)
    print(f"idle CPU over 10 s, window minimised: app {a:.2f} s, bare {b:.2f} s (goal ~0)")
    rows.append(("idle CPU over 10 s, window minimised", a, b, "s", float("nan"), 0, "met" if a < 0.2 else "missed"))


def bench_connect():
    if os.geteuid() != 0:
        print("connect: skipped (needs root for network namespaces)")
        return
    out = subprocess.run([os.path.join(ROOT, BUILD, "bench/bench_connect")], capture_output=True, text=True,
                         check=True).stdout
    print(out, end="")
    last = dict(kv.split("=") for kv in out.strip().splitlines()[-1].split())
    row("connect to handshake", float(last["app_median_ms"]), float(last["raw_median_ms"]), "ms",
        float(last["connect_ratio"]), 1.1)


def main():
    growth = bench_server_list() + "\n\n" + bench_catalogue_load()
    bench_startup(f"offscreen:configfile={SCREEN_CONF}", "offscreen", 1.5, 1.5)
    # The client opens maximised (1920 x 1080 here), the floor at 1280 x 800:
    # the same comparison with a floor of the client's size.
    bench_startup(f"offscreen:configfile={SCREEN_CONF}", "offscreen, floor maximised too", None, None,
                  floor_args=("--maximized",))
    xvfb = subprocess.Popen(["Xvfb", ":97", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = ":97"
    time.sleep(1)
    try:
        bench_startup("xcb", "Xvfb", 1.5, 1.2)
        bench_startup("xcb", "Xvfb, OpenGL forced", None, None, "opengl")
        bench_idle()
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait()
    bench_connect()

    # The written analysis below the table is kept from run to run.
    path = os.path.join(ROOT, "bench/results.md")
    analysis = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
        if ANALYSIS in text:
            analysis = text[text.index(ANALYSIS):]
    with open(path, "w") as f:
        f.write(f"# Benchmark results\n\n{datetime.date.today().isoformat()}, {os.cpu_count()} cores, "
                f"medians of 5 interleaved repetitions (server list), {RUNS} alternating runs (start-up), "
                f"3 alternating runs (idle) and 21 alternating runs (connect).\n\n")
        f.write("| figure | client | floor | unit | ratio | goal | |\n|---|---|---|---|---|---|---|\n")
        for name, value, floor, unit, ratio, goal, ok in rows:
            ratio_text = "—" if ratio != ratio else f"{ratio:.2f}"
            goal_text = "—" if goal is None else "~0" if goal == 0 else f"≤ {goal}"
            f.write(f"| {name} | {value:.2f} | {floor:.2f} | {unit} | {ratio_text} | {goal_text} | {ok} |\n")
        f.write(f"\n{growth}\n")
        if analysis:
            f.write(f"\n{analysis}")


if __name__ == "__main__":
    main()
