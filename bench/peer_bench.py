#!/usr/bin/env python3
"""Side-by-side benchmark: the filter (through lumaren-record with a null
renderer) against ffmpeg's GDI screen grabber (gdigrab), both under Wine on
one Xvfb display, alternating run by run.

For each case it prints the CPU per delivered frame of the capturing process
(user + system, the whole process from start to exit), the frame rate reached
against the rate asked, and the ratio ours / ffmpeg. The X server's and the
wineserver's CPU during each run are printed beside it: both programs make
them work, and the process figure alone does not show that share.

Both deliver 32-bit frames unless --bits 24 is given (gdigrab's frames have
the screen's depth, 32 bits on this display); the cases that name a format
deliver it on both sides (ffmpeg converting with -pix_fmt).

--module x86 (or both) measures the 32-bit module against the 32-bit ffmpeg
under the 32-bit loader. Wine's 32-bit GDI is about three times slower than
its 64-bit one and bounds both programs there, so a 32-bit row's frame rate
is held to the 32-bit ffmpeg's rate instead of a fixed one; its CPU goals are
the 64-bit ones. composition_bench shows which part of that time is ours.

usage: bench/peer_bench.py [--build DIR] [--rounds N] [--duration SECONDS]
                           [--bits 24|32] [--module x64|x86|both] [--case NAME ...]
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Per module: its Wine loader, its tree below the build folder, the npm
# package of the ffmpeg of the same width.
MODULES = {
    "x64": ("wine64", "", "win32-x64"),
    "x86": ("wine32", "x86", "win32-ia32"),
}
FFMPEG_VERSION = "4.1.0"

# Goals: at most this share of ffmpeg's CPU per frame, and at least its rate.
CPU_RATIO_GOAL = 0.8
# The whole screen scaled: at most this share of ffmpeg's CPU per frame.
SCALED_CPU_RATIO_GOAL = 0.25
# A YUV case: at most this much of our CPU per frame in RGB32 at its size.
YUV_AGAINST_RGB32_GOAL = 1.15

# The formats of the cases that name one: ours, and ffmpeg's -pix_fmt.
FORMATS = {"rgb32": "bgra", "rgb24": "bgr24", "yuy2": "yuyv422", "nv12": "nv12", "i420": "yuv420p"}


def scaled(name, fps, width, height, fmt, min_fps=None, against=None):
    """The whole screen scaled to width x height in one format; its goals:
    a share of ffmpeg's CPU, or (against: the name of our RGB32 case at this
    size) at most YUV_AGAINST_RGB32_GOAL of our CPU there."""
    goal = (against, YUV_AGAINST_RGB32_GOAL) if against else SCALED_CPU_RATIO_GOAL
    return (name, fps, ["--mode", "screen", "--size", f"{width}x{height}", "--format", fmt],
            ["-i", "desktop"], ["-vf", f"scale={width}:{height}", "-pix_fmt", FORMATS[fmt]],
            goal, min_fps)


CASES = [
    # name, rate asked, lumaren-record options, ffmpeg input and output options,
    # CPU ratio goal, the least frame rate of ours (None: ffmpeg's)
    ("screen-30", 30, ["--mode", "screen", "--size", "1920x1080"],
     ["-i", "desktop"], [], CPU_RATIO_GOAL, None),
    ("screen-60", 60, ["--mode", "screen", "--size", "1920x1080"],
     ["-i", "desktop"], [], CPU_RATIO_GOAL, None),
    ("region-640x480-30", 30, ["--mode", "region", "--region", "0,0,640,480", "--size", "640x480"],
     ["-offset_x", "0", "-offset_y", "0", "-video_size", "640x480", "-i", "desktop"], [], CPU_RATIO_GOAL, None),
    ("screen-to-1280x720-30", 30, ["--mode", "screen", "--size", "1280x720"],
     ["-i", "desktop"], ["-vf", "scale=1280:720"], SCALED_CPU_RATIO_GOAL, None),
    scaled("to-1280x720-30-rgb32", 30, 1280, 720, "rgb32"),
    scaled("to-1280x720-30-rgb24", 30, 1280, 720, "rgb24"),
    scaled("to-640x480-30-rgb32", 30, 640, 480, "rgb32"),
    scaled("to-640x480-30-rgb24", 30, 640, 480, "rgb24"),
    # ffmpeg's swscale scales and converts to YUV in one pass, cheaper for it
    # than scaling 32-bit frames: these are held against our RGB32 case.
    scaled("to-1280x720-30-yuy2", 30, 1280, 720, "yuy2", against="to-1280x720-30-rgb32"),
    scaled("to-1280x720-30-nv12", 30, 1280, 720, "nv12", against="to-1280x720-30-rgb32"),
    scaled("to-1280x720-30-i420", 30, 1280, 720, "i420", against="to-1280x720-30-rgb32"),
    scaled("to-1280x720-60-rgb32", 60, 1280, 720, "rgb32", min_fps=58),
]


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build tree (build)")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each program per case (3)")
    parser.add_argument("--duration", type=float, default=10.0, help="seconds of capture per run (10)")
    parser.add_argument("--bits", type=int, choices=[24, 32], default=32,
                        help="depth of our frames (32, as gdigrab's)")
    parser.add_argument("--module", choices=["x64", "x86", "both"], default="x64",
                        help="which module to measure, each against the ffmpeg of its width (x64)")
    parser.add_argument("--case", action="append", choices=[c[0] for c in CASES],
                        help="only this case (may be given more than once)")
    return parser.parse_args()


def in_wine_session(args):
    """Runs this script again inside one with-wine session, so that every run
    shares one display, one prefix and one wineserver."""
    if os.environ.get("LUMAREN_WINE_SESSION"):
        return
    env = dict(os.environ, LUMAREN_BUILD_DIR=os.path.abspath(args.build))
    command = [os.path.join(ROOT, "scripts", "with-wine"), sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    sys.exit(subprocess.call(command, env=env))


def ffmpeg_path(build, package):
    """The Windows ffmpeg from npm, installed into the build tree once."""
    folder = os.path.join(build, "peer")
    exe = os.path.join(folder, "node_modules", "@ffmpeg-installer", package, "ffmpeg.exe")
    if not os.path.exists(exe):
        os.makedirs(folder, exist_ok=True)
        wanted = f"@ffmpeg-installer/{package}@{FFMPEG_VERSION}"
        print(f"Installing {wanted} into {folder}", flush=True)
        subprocess.check_call(["npm", "install", "--force", "--os=win32", "--no-audit", "--no-fund",
                               "--prefix", folder, wanted], stdout=subprocess.DEVNULL)
    return exe


def process_ticks(pid):
    """User + system CPU of a process in clock ticks, or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def helper_processes():
    """The X server of this session and the wineserver of this prefix."""
    pids = []
    if os.environ.get("LUMAREN_XVFB_PID", "").isdigit():
        pids.append(int(os.environ["LUMAREN_XVFB_PID"]))
    prefix = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if prefix in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def measure(command, frame_pattern, helpers):
    """Runs one capture; returns (frames, process CPU s, helpers' CPU s, output)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    helpers_before = [process_ticks(p) for p in helpers]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    helpers_after = [process_ticks(p) for p in helpers]
    output = done.stdout.decode(errors="replace").replace("\r", "\n")
    found = re.findall(frame_pattern, output)
    if done.returncode != 0 or not found:
        raise RuntimeError(f"{' '.join(command)} failed ({done.returncode}):\n{output[-2000:]}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    ticks = sum(a - b for a, b in zip(helpers_after, helpers_before) if a is not None and b is not None)
    return int(found[-1]), cpu, ticks / os.sysconf("SC_CLK_TCK"), output


def row_name(case, module):
    return case if module == "x64" else f"{case} [x86]"


def main():
    args = parse_args()
    in_wine_session(args)
    build = os.path.abspath(args.build)
    bin_dir = os.path.join(build, "bin")
    modules = ["x64", "x86"] if args.module == "both" else [args.module]
    programs = {}
    for module in modules:
        loader, tree, package = MODULES[module]
        programs[module] = (loader, os.path.join(build, tree, "bin", "lumaren-record.exe"),
                            ffmpeg_path(build, package))
    cases = [c for c in CASES if not args.case or c[0] in args.case]
    duration = f"{args.duration:g}"

    # Something to capture on the whole screen; the helper makes the file
    # once its window is painted.
    ready = os.path.join(build, "peer", "pattern.ready")
    if os.path.exists(ready):
        os.remove(ready)
    pattern = subprocess.Popen(["wine64", os.path.join(bin_dir, "lumaren_window_helper.exe"), "Bench Pattern",
                                "LumarenBenchPattern", "0", "0", "1920", "1080", "quadrants"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, LUMAREN_HELPER_READY="Z:" + ready))
    for _ in range(200):
        if os.path.exists(ready) or pattern.poll() is not None:
            break
        time.sleep(0.1)
    helpers = helper_processes()
    results = {}
    try:
        for round_index in range(args.rounds):
            for (name, fps, ours_options, ffmpeg_input, ffmpeg_output, _, _), module in \
                    [(c, m) for c in cases for m in modules]:
                loader, record, ffmpeg = programs[module]
                depth = [] if "--format" in ours_options else ["--bits", str(args.bits)]
                ours = [loader, record, "--writer", "none",
                        "--fps", str(fps), "--duration", duration] + depth + ours_options
                theirs = [loader, ffmpeg, "-hide_banner", "-nostats", "-f", "gdigrab", "-framerate", str(fps)] + \
                    ffmpeg_input + ffmpeg_output + ["-t", duration, "-f", "null", "-"]
                runs = [("ours", ours, r"Delivered (\d+) frames"), ("ffmpeg", theirs, r"frame=\s*(\d+)")]
                if round_index % 2:
                    runs.reverse()
                row = row_name(name, module)
                for who, command, frame_pattern in runs:
                    frames, cpu, helper_cpu, _ = measure(command, frame_pattern, helpers)
                    results.setdefault((row, who), []).append((frames, cpu, helper_cpu))
                    print(f"round {round_index + 1} {row:28} {who:6} {frames:5d} frames  "
                          f"{cpu * 1000 / frames:6.2f} ms CPU/frame  "
                          f"(X server + wineserver {helper_cpu * 1000 / frames:5.2f} ms)", flush=True)
    finally:
        pattern.terminate()
        pattern.wait()

    print()
    print(f"Medians of {args.rounds} runs of {duration} s each, CPU per delivered frame of the capturing process;")
    print("in brackets with the X server's and the wineserver's CPU added.")
    print()
    header = f"{'case':28} {'asked':>5} {'ours fps':>8} {'ffmpeg fps':>10} {'ours ms':>15} {'ffmpeg ms':>15} " \
             f"{'ratio':>13}  goal"
    print(header)
    print("-" * len(header))
    all_met = True
    figures_of = {}
    rows = [(row_name(c[0], m), m, c) for c in cases for m in modules]
    for name, _, _ in rows:
        figures = {}
        for who in ("ours", "ffmpeg"):
            runs = results[(name, who)]
            figures[who] = (statistics.median(f / args.duration for f, _, _ in runs),
                            statistics.median(c * 1000 / f for f, c, _ in runs),
                            statistics.median((c + h) * 1000 / f for f, c, h in runs))
        figures_of[name] = figures
    for name, module, (_, fps, _, _, _, goal, min_fps) in rows:
        figures = figures_of[name]
        if module == "x86":
            # Wine's 32-bit GDI bounds the rate: the peer under it is the measure.
            min_fps = None
            if isinstance(goal, tuple):
                goal = (row_name(goal[0], module), goal[1])
        ratio = figures["ours"][1] / figures["ffmpeg"][1]
        ratio_all = figures["ours"][2] / figures["ffmpeg"][2]
        # Frame rates within one frame over the run count as equal.
        least_fps = min_fps if min_fps is not None else figures["ffmpeg"][0] - 1 / args.duration
        met = figures["ours"][0] >= least_fps
        if isinstance(goal, tuple):
            against, most = goal
            if against in figures_of:
                share = figures["ours"][1] / figures_of[against]["ours"][1]
                met = met and share <= most
                goal_text = f"{share:.2f} of {against} <= {most}"
            else:
                goal_text = f"({against} not run)"
        else:
            met = met and ratio <= goal
            goal_text = f"<= {goal}"
        all_met = all_met and met
        print(f"{name:28} {fps:5d} {figures['ours'][0]:8.1f} {figures['ffmpeg'][0]:10.1f} "
              f"{figures['ours'][1]:6.2f} ({figures['ours'][2]:6.2f}) "
              f"{figures['ffmpeg'][1]:6.2f} ({figures['ffmpeg'][2]:6.2f}) "
              f"{ratio:5.2f} ({ratio_all:5.2f})  {'met' if met else 'BEHIND'} ({goal_text}"
              f"{f', >= {min_fps} fps' if min_fps is not None else ''})")
    print()
    print(f"Goals: at most {CPU_RATIO_GOAL} of ffmpeg's CPU per frame ({SCALED_CPU_RATIO_GOAL} for the whole "
          f"screen scaled; YUV at most {YUV_AGAINST_RGB32_GOAL} of our RGB32 at the size) and at least its frame "
          f"rate (or the rate named): "
          f"{'met in every case' if all_met else 'not met in every case'}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
