#!/usr/bin/env python3
"""Every command a document shows, run as a reader would paste it, against the output it shows.

In a document's fenced blocks a line "$ COMMAND" is a command; the lines after it, up to the
next command or the end of the block, are what it prints (standard output and standard error
as a terminal shows them, in order). Each command runs in bash from the top of the source tree,
as printed there, with one change: the tools it names under build/native/tools/ are the ones of
the build under test (TOOLS_DIR), so that each build checks its own.

    check_readme_examples.py SOURCE_DIR TOOLS_DIR DOCUMENT...   (documents relative to SOURCE_DIR)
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
    source, tools = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env = dict(os.environ, LC_ALL="C")
    failures = count = 0
    for document in sys.argv[3:]:
        shown = examples(os.path.join(source, document))
        if not shown:
            failures += 1
            print(f"{document} shows no command")
        for number, command, expected in shown:
            count += 1
            run = command.replace("build/native/tools/", tools + "/")
            done = subprocess.run(["bash", "-c", "{ " + run + "\n} 2>&1"], env=env, cwd=source,
                                  capture_output=True, text=True, timeout=120)
            got = done.stdout.replace("\r\n", "\n").rstrip("\n").split("\n")
            if got != expected:
                failures += 1
                print(f"{document} line {number}: $ {command}")
                print("  shown:   " + "\n           ".join(expected))
                print("  printed: " + "\n           ".join(got))
    print(f"{count - failures} of {count} commands print what their document shows")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
