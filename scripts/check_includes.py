#!/usr/bin/env python3
"""Checks that each source compiled in a unity batch includes what it uses.

A library's sources compiled in one unity batch see the includes, declarations and using-directives
of the sources before them, so the build alone does not show a missing include there: this parses
each of them on its own, with its batch's flags, and makes nothing (no code, no objects). The first
source of a batch sees nothing before it and every other source is compiled on its own by the build,
so those are left out.

    check_includes.py BUILD_DIR JOBS

Run it after the build: sources include headers that the build generates (moc's output).
Prints the diagnostics of each source that does not compile alone; the exit code is 1 if any.
"""
import json
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

UNITY_SOURCE = re.compile(r"/Unity/unity_\d+_(cxx|c)\.(cxx|c)$")
UNITY_MEMBER = re.compile(r'^#include "([^"]+)"$', re.MULTILINE)


def parse_only(args, batch, member):
    """The batch's command made to parse `member` alone: no launcher, output or object."""
    out = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
        elif arg in ("-o", "-MF", "-MT"):
            skip_next = True
        elif arg not in ("-c", "-MD", batch):
            out.append(arg)
    if Path(out[0]).name == "ccache":
        out.pop(0)
    return out + ["-fsyntax-only", member]


def checks(build_dir):
    """(source, directory, arguments) for each source after the first of its unity batch."""
    for entry in json.loads((build_dir / "compile_commands.json").read_text()):
        batch = entry["file"]
        if not UNITY_SOURCE.search(batch):
            continue
        args = shlex.split(entry["command"])
        for member in UNITY_MEMBER.findall(Path(batch).read_text())[1:]:
            yield member, entry["directory"], parse_only(args, batch, member)


def run(check):
    source, directory, args = check
    result = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    return source, result.returncode, result.stderr


def main():
    build_dir = Path(sys.argv[1]).resolve()
    jobs = int(sys.argv[2])
    todo = list(checks(build_dir))
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, stderr in pool.map(run, todo):
            if code != 0:
                failed += 1
                print(f"check_includes: {source} does not compile alone:\n{stderr}", flush=True)
    print(f"check_includes: {len(todo)} sources of unity batches parsed alone, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
