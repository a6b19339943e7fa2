#!/usr/bin/env python3
"""The lab's --help and its man page say the same of what a run reads: the built-in corpora, row
for row as the lab lists them, and what a text's kind is.
   check_lab_help.py LAB MAN_PAGE"""
import re
import subprocess
import sys

lab, page_path = sys.argv[1], sys.argv[2]
help_text = subprocess.run([lab, "--help"], check=True, capture_output=True, text=True).stdout
page = open(page_path, encoding="utf-8").read()
failures = []

rows = []
lines = help_text.splitlines()
start = next(i for i, line in enumerate(lines) if line.startswith("The built-in corpora"))
for line in lines[start + 1:]:
    if not line.strip():
        break
    name, holds = line.split(None, 1)
    rows.append((name, holds))
if len(rows) < 2:
    failures.append(f"--help lists {len(rows)} corpora")
page_rows = re.findall(r"^\.B (\S+)\n(.*)\.$", page.split(".SH CORPORA")[1].split(".SH")[0], re.M)
if page_rows != rows:
    failures.append(f"the man page lists the corpora {page_rows}, --help {rows}")

# Unknown names are answered with the same list.
error = subprocess.run([lab, "--corpus", "no-such-corpus"], capture_output=True, text=True)
names = ", ".join(name for name, _ in rows)
if error.returncode != 2 or f"({names})" not in error.stderr:
    failures.append(f"an unknown corpus gave {error.returncode}: {error.stderr.strip()}")


def words(text):
    text = "\n".join(line for line in text.splitlines() if not line.startswith("."))
    return " ".join(text.replace("\\-", "-").split())


kinds = re.search(r"Every text must be of a kind.*?it reads", words(help_text))
if not kinds or kinds.group(0) not in words(page):
    failures.append("the man page does not say what a kind is as --help does: "
                    + (kinds.group(0) if kinds else "(none in --help)"))

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
