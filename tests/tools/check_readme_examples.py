#!/usr/bin/env python3
"""Every command the README shows, run as a reader would paste it, against the output it shows.

In the README's fenced blocks a line "$ COMMAND" is a command; the lines after it, up to the
next command or the end of the block, are what it prints (standard output and standard error
as a terminal shows them, in order). Each command runs in bash with the built tools first on
PATH, so "valconv ..." is the one just built.

    check_readme_examples.py README.md TOOLS_DIR
"""
import os
import subprocess
import sys


def examples(readme):
    """(line number, command, expected output) for every command in a fenced block."""
    found, block, current = [], False, None
    for number, line in enumerate(open(readme, encoding="utf-8").read().splitlines(), 1):
        if line.startswith("```"):
            if current:
                found.append(current)
            block, current = not block, None
            continue
        if not block:
            continue
        if line.startswith("$ "):
            if current:
                found.append(current)
            current = (number, line[2:], [])
        elif current:
            current[2].append(line)
    return found


def main():
    readme, tools = sys.argv[1], os.path.abspath(sys.argv[2])
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], LC_ALL="C")
    failures = 0
    shown = examples(readme)
    for number, command, expected in shown:
        done = subprocess.run(["bash", "-c", "{ " + command + "\n} 2>&1"], env=env, capture_output=True,
                              text=True, timeout=120)
        got = done.stdout.replace("\r\n", "\n").rstrip("\n").split("\n")
        if got != expected:
            failures += 1
            print(f"README line {number}: $ {command}")
            print("  shown:   " + "\n           ".join(expected))
            print("  printed: " + "\n           ".join(got))
    print(f"{len(shown) - failures} of {len(shown)} README commands print what the README shows")
    return 1 if failures or not shown else 0


if __name__ == "__main__":
    sys.exit(main())
