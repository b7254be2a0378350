#!/usr/bin/env python3
"""Runs composition_bench of the 64-bit and of the 32-bit tree in one Wine
session and prints their figures line by line beside each other: a line both
print the same (a heading) once, otherwise the 64-bit line and under it the
32-bit one, each marked with its module.

Under Wine the 32-bit GDI calls of a frame take about three times as long as
the 64-bit ones; the "floor" and "ratio" columns show the part that is ours.

usage: bench/composition_both.py [--build DIR]
"""
import argparse
import itertools
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build tree (build)")
    args = parser.parse_args()
    if "LUMAREN_XVFB_PID" not in os.environ:
        command = [os.path.join(ROOT, "scripts", "with-wine"), sys.executable, os.path.abspath(__file__)]
        env = dict(os.environ, LUMAREN_BUILD_DIR=os.path.abspath(args.build))
        return subprocess.call(command + sys.argv[1:], env=env)
    build = os.path.abspath(args.build)
    outputs = []
    for loader, tree in (("wine64", build), ("wine32", os.path.join(build, "x86"))):
        done = subprocess.run([loader, os.path.join(tree, "bin", "composition_bench.exe")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        text = done.stdout.decode(errors="replace").replace("\r", "")
        if done.returncode != 0:
            print(text)
            print(f"{loader} composition_bench.exe failed ({done.returncode})")
            return 1
        outputs.append(text.splitlines())
    for x64, x86 in itertools.zip_longest(*outputs, fillvalue=""):
        if x64 == x86:
            print(f"      {x64}")
        else:
            print(f"x64   {x64}")
            print(f"x86   {x86}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
