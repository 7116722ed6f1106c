#!/usr/bin/env python3
"""Runs what the README and docs/ show, and fails where a page says something the programs no longer do.

    check-docs.py --bin DIR [--root CHECKOUT] [--keep] [PAGE.md ...]

DIR holds `halvarine` and `halvarine-lab` (an install prefix's bin/, or a build folder); it goes first on PATH.
Without pages, the README and every page under docs/ are read; the option tables are always held to the help.

Fenced blocks, by their info string:
  sh        commands, run in order in the page's own scratch folder; each block must exit 0
  console   "$ command" lines (a line ending in "\\" goes on), each followed by the lines the page shows it
            printing (standard output, then standard error): compared byte for byte
  anything else (text, csv, ...) is not run; a block without an info string is refused, so that no example
  escapes the check by accident

A comment on the line before a block says more:
  <!-- docs-check: skip REASON -->          not run (a template to fill in, a window, the build itself)
  <!-- docs-check: varies TEXT; TEXT -->    lines that hold TEXT depend on the machine (speeds, times, cores):
                                            their numbers are compared by shape, the rest byte for byte
Generated text is written between two comments and must be the named file's text, byte for byte:
  <!-- docs-check: include FILE -->  ...  <!-- docs-check: end -->     (FILE relative to the page)

Each command's --help is held to its option tables: every option it lists is in a table of its page, and every
option a table names is one the command takes, with the same default where the help states one.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

DIRECTIVE = re.compile(r"^<!-- docs-check: (\w+)\s*(.*?)\s*-->$")
FENCE = re.compile(r"^(`{3,})(.*)$")
COMMAND_TIMEOUT = 600

# Which tables document which command: the page and the sections ("## name") whose tables list its options.
OPTION_PAGES = {
    "replay": [("docs/lab.md", ["replay", "Model options"])],
    "ensemble": [("docs/lab.md", ["ensemble", "Model options"])],
    "bench": [("docs/lab.md", ["bench"])],
    "sweep": [("docs/sweep.md", ["Options"]), ("docs/lab.md", ["Model options"])],
    "view": [("docs/viewer.md", ["Options"]), ("docs/lab.md", ["Model options"])],
}


class Page:
    def __init__(self, path, root):
        self.path = path
        self.name = str(path.relative_to(root))
        self.lines = path.read_text(encoding="utf-8").split("\n")
        self.problems = []

    def problem(self, line, text):
        self.problems.append(f"{self.name}:{line}: {text}")


def blocks(page):
    """Yields (line number of the fence, info string, block lines, directive, argument)."""
    i = 0
    lines = page.lines
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        fence, info = match.group(1), match.group(2).strip()
        start = i
        i += 1
        body = []
        while i < len(lines) and lines[i].rstrip() != fence:
            body.append(lines[i])
            i += 1
        i += 1
        directive, argument = None, ""
        if start > 0:
            found = DIRECTIVE.match(lines[start - 1].strip())
            if found and found.group(1) in ("skip", "varies"):
                directive, argument = found.group(1), found.group(2)
        yield start + 1, info, body, directive, argument


def shape(line):
    """A line's numbers (with their unit's prefix in "4.28 M/s") replaced by one mark and its spaces by one, for
    figures that depend on the machine, whose columns widen with their numbers."""
    return " ".join(re.sub(r"\d+(\.\d+)?( [kMG](?=/s))?", "#", line).split())


def run(command, cwd, env):
    return subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=COMMAND_TIMEOUT)


def console_commands(body):
    """Splits a console block into (command, shown output lines) pairs."""
    pairs = []
    i = 0
    while i < len(body):
        if not body[i].startswith("$ "):
            return None
        command = body[i][2:]
        while command.endswith("\\") and i + 1 < len(body):
            i += 1
            command = command[:-1] + "\n" + body[i]
        i += 1
        shown = []
        while i < len(body) and not body[i].startswith("$ "):
            shown.append(body[i])
            i += 1
        pairs.append((command, shown))
    return pairs


def compare(page, line, command, shown, printed, varies):
    printed_lines = printed.split("\n")
    if printed_lines and printed_lines[-1] == "":
        printed_lines.pop()
    for index in range(max(len(shown), len(printed_lines))):
        want = shown[index] if index < len(shown) else "(nothing)"
        got = printed_lines[index] if index < len(printed_lines) else "(nothing)"
        if any(text in want for text in varies):
            same = shape(want) == shape(got)
        else:
            same = want == got
        if not same:
            page.problem(line, f"`{command}` printed, at its line {index + 1}:\n    {got}\n  where the page shows:\n"
                               f"    {want}")
            return


def check_blocks(page, scratch, env, log):
    for line, info, body, directive, argument in blocks(page):
        if not info:
            page.problem(line, "a block without an info string: say what it is (sh, console, text, ...)")
            continue
        language = info.split()[0]
        if language not in ("sh", "console"):
            continue
        if directive == "skip":
            log(f"  {page.name}:{line}: not run: {argument}")
            continue
        varies = [text.strip() for text in argument.split(";") if text.strip()] if directive == "varies" else []
        if language == "sh":
            result = run("set -e\n" + "\n".join(body), scratch, env)
            log(f"  {page.name}:{line}: ran {len([b for b in body if b.strip() and not b.startswith('#')])} lines")
            if result.returncode != 0:
                page.problem(line, f"the block exits {result.returncode}:\n{result.stdout}{result.stderr}")
            continue
        pairs = console_commands(body)
        if pairs is None:
            page.problem(line, "a console block must start each command with \"$ \"")
            continue
        for command, shown in pairs:
            result = run(command, scratch, env)
            compare(page, line, command, shown, result.stdout + result.stderr, varies)
        log(f"  {page.name}:{line}: compared {len(pairs)} commands")


def check_includes(page):
    i = 0
    while i < len(page.lines):
        found = DIRECTIVE.match(page.lines[i].strip())
        i += 1
        if not found or found.group(1) != "include":
            continue
        start = i
        while i < len(page.lines) and page.lines[i].strip() != "<!-- docs-check: end -->":
            i += 1
        if i == len(page.lines):
            page.problem(start, "an include without its end")
            return
        source = page.path.parent / found.group(2)
        if not source.is_file():
            page.problem(start, f"includes {found.group(2)}, which does not exist")
            continue
        wanted = source.read_text(encoding="utf-8").rstrip("\n").split("\n")
        if page.lines[start:i] != wanted:
            page.problem(start, f"the text differs from {found.group(2)}, which it includes; copy the file in anew")


def table_options(lines, sections):
    """Options named in the first column of the tables in the given sections: name -> the row's last cell."""
    options = {}
    current = None
    for line in lines:
        heading = re.match(r"^#+ (.*)$", line)
        if heading:
            current = heading.group(1).strip()
            continue
        if current not in sections or not line.startswith("|") or line.startswith("|---"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        for name in re.findall(r"`(--[a-z][a-z0-9-]*)", cells[0]):
            options[name] = cells[-1]
    return options


def help_options(text):
    """Options a --help lists: name -> its default, where the help states one."""
    options = {}
    name = None
    for line in text.split("\n"):
        match = re.match(r"^  (?:-\w,)?(--[a-z][a-z0-9-]*)(.*)$", line)
        if match:
            name = match.group(1)
            if name == "--help":
                name = None
                continue
            options[name] = None
            rest = match.group(2)
            default = re.search(r"=(\S+)", rest)
            if default:
                options[name] = default.group(1)
        if name:
            stated = re.search(r"\(default (?!:)([^)]+)\)", line)
            if stated:
                options[name] = stated.group(1)
    return options


def check_options(root, bin_dir, env, problems):
    cores = str(os.cpu_count())
    for command, places in OPTION_PAGES.items():
        result = subprocess.run([str(bin_dir / "halvarine-lab"), command, "--help"], capture_output=True, text=True,
                                env=env)
        helped = help_options(result.stdout)
        documented = {}
        for page, sections in places:
            documented.update(table_options((root / page).read_text(encoding="utf-8").split("\n"), sections))
        pages = " and ".join(page for page, _ in places)
        for name, default in helped.items():
            if name not in documented:
                problems.append(f"{pages}: `{command} {name}` is in the command's help but in no option table")
            elif default and default != cores and default not in documented[name].replace("`", ""):
                problems.append(f"{pages}: `{command} {name}` defaults to {default} in the help, but the table "
                                f"says \"{documented[name]}\"")
        for name in documented:
            if name not in helped:
                problems.append(f"{pages}: the table names `{command} {name}`, which the command does not take")


def main():
    parser = argparse.ArgumentParser(description="Runs and compares the examples of the README and docs/.")
    parser.add_argument("--bin", required=True, type=Path, help="folder of halvarine and halvarine-lab")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent, help="the checkout")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folders")
    parser.add_argument("pages", nargs="*", type=Path)
    args = parser.parse_args()
    root = args.root.resolve()
    bin_dir = args.bin.resolve()
    paths = [p.resolve() for p in args.pages] or [root / "README.md"] + sorted((root / "docs").glob("*.md"))

    env = dict(os.environ)
    env["PATH"] = f"{bin_dir}{os.pathsep}{env.get('PATH', '')}"
    env["LC_ALL"] = "C"
    env.pop("DISPLAY", None)
    scratch_root = Path(tempfile.mkdtemp(prefix="halvarine-docs-"))
    problems = []
    try:
        for path in paths:
            page = Page(path, root if path.is_relative_to(root) else path.parent)
            scratch = scratch_root / page.name.replace("/", "_")
            scratch.mkdir()
            print(f"== {page.name}", flush=True)
            check_blocks(page, scratch, env, lambda text: print(text, flush=True))
            check_includes(page)
            problems += page.problems
        print("== options: each command's help against its tables", flush=True)
        check_options(root, bin_dir, env, problems)
    finally:
        if args.keep:
            print(f"scratch folders kept in {scratch_root}")
        else:
            shutil.rmtree(scratch_root, ignore_errors=True)
    for problem in problems:
        print(f"docs: {problem}", file=sys.stderr)
    if problems:
        print(f"docs: {len(problems)} places where the pages and the programs disagree", file=sys.stderr)
        return 1
    print("== The pages and the programs agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
