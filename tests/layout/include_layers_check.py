#!/usr/bin/env python3
"""Checks that every source file includes only what its folder may include.

The rules are the "may include" column of the layout table in README.md:
a folder's own headers always, the folders (`name/`) and single headers
(`name/file.h`) its row names, "any" for everything, and nothing for an
empty cell or "—". An include without a folder is the folder's own file,
or the public header in include/.

usage: include_layers_check.py SOURCE_ROOT
"""
import os
import re
import sys

TABLE_HEADER = re.compile(r"^\|\s*folder\s*\|\s*what it holds\s*\|\s*may include\s*\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".cpp", ".c", ".rc")


def read_rules(readme):
    rules = {}
    lines = open(readme, encoding="utf-8").read().splitlines()
    start = next((i for i, line in enumerate(lines) if TABLE_HEADER.match(line)), None)
    if start is None:
        sys.exit(f"{readme}: no layout table with a 'may include' column")
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            sys.exit(f"{readme}: a layout row without three cells: {line}")
        folders = re.findall(r"`([^`]+)/`", cells[0])
        allowed = cells[2]
        if allowed == "any":
            rule = None
        else:
            rule = set(re.findall(r"`([^`]+)`", allowed))
        for folder in folders:
            rules[folder] = rule
    return rules


def permitted(rule, target):
    folder = target.split("/")[0] + "/"
    return folder in rule or target in rule


# Build trees and third-party sources, not ours to lay out.
NOT_OURS = ("build", "third_party", "dist")


def unlisted_folders(root, rules):
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if name in rules or name.startswith(".") or name.startswith(NOT_OURS) or not os.path.isdir(path):
            continue
        for _, _, files in os.walk(path):
            if any(f.endswith(SOURCES) for f in files):
                yield name
                break


def check(root):
    rules = read_rules(os.path.join(root, "README.md"))
    faults = [f"{name}/: holds sources but has no row in the layout table" for name in unlisted_folders(root, rules)]
    for folder, rule in sorted(rules.items()):
        if rule is None:
            continue
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                shown = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        if "/" not in target:
                            if os.path.exists(os.path.join(directory, target)):
                                continue
                            if os.path.exists(os.path.join(root, "include", target)):
                                target = "include/" + target
                            else:
                                faults.append(f"{shown}:{number}: {target} is not found beside it nor in include/")
                                continue
                        if target.split("/")[0] == folder or permitted(rule, target):
                            continue
                        names = ", ".join(sorted(rule)) or "nothing of another folder"
                        faults.append(f"{shown}:{number}: includes {target}; {folder}/ may include {names}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against the layout table in README.md")
        return 1
    print("every include keeps to the layout table in README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
