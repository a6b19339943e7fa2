"""The README's Python example, run as it stands: its data file, its script, and what it prints."""
import os
import pathlib
import re
import subprocess
import sys

README = pathlib.Path(__file__).parent.parent.parent / "README.md"


def python_section_blocks():
    """The fenced blocks of the README's section on Python, but its shell commands."""
    section = re.split(r"\n## [^\n]*Python[^\n]*\n", README.read_text(encoding="utf-8"), 1)[1]
    section = section.split("\n## ", 1)[0]
    return [(kind, body) for kind, body in re.findall(r"```(\w+)\n(.*?)```", section, re.S)
            if kind != "sh"]


def test_the_readme_example_prints_what_the_readme_shows(tmp_path):
    blocks = python_section_blocks()
    assert [kind for kind, _ in blocks] == ["text", "python", "text"]
    (data, script, shown) = (body for _, body in blocks)
    (tmp_path / "prices.dat").write_text(data)
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True,
                          text=True, env=dict(os.environ), timeout=60)
    assert done.stderr == ""
    assert done.stdout == shown
