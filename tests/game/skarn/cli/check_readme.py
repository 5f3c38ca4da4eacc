#!/usr/bin/env python3
"""The README against the tree and the programs: under 200 lines, no paragraph over eight lines, every option
it names listed by run.sh, skarn or skarn-test-server --help, and every source folder named in its Layout.
usage: check_readme.py SOURCE_DIR CLIENT SERVER"""
import os
import re
import subprocess
import sys

src, client, server = sys.argv[1:4]
failures = []
text = open(os.path.join(src, "README.md")).read()
lines = text.split("\n")
if len(lines) >= 200:
    failures.append("the README has %d lines" % len(lines))
para = 0
for line in lines + [""]:
    plain = line.strip() and not line.startswith(("    ", "|", "- ", "#", "<!--"))
    para = para + 1 if plain else 0
    if para > 8:
        failures.append("a paragraph over eight lines ends near: " + line)
        para = 0

helps = ""
for cmd in ([os.path.join(src, "run.sh"), "--help"], [client, "--help"], [server, "--help"]):
    helps += subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
known = set(re.findall(r"(--[a-z][a-z-]*)", helps))
# Outside the code blocks, whose lines are other programs' (cmake, ctest).
prose = "\n".join(l for l in lines if not l.startswith("    "))
for opt in sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", prose))):
    if opt not in known:
        failures.append("the README names %s, which no program's help lists" % opt)

# The Layout section: a row names `parent` and its children as `child`, or a path whole.
layout = text[text.index("## Layout"):text.index("## Words")]
named = set()
for row in layout.split("\n"):
    if not row.startswith("| `"):
        continue
    first = row.split("|")[1]
    # "`a`, `b` and its `c`, `d`": a and b whole, c and d below b.
    head, _, children = first.partition(" and its ")
    items = re.findall(r"`([^`]+)`", head)
    named.update(items)
    for child in re.findall(r"`([^`]+)`", children):
        named.add(items[-1] + "/" + child)
skip = {"build", ".git"}
for top in sorted(os.listdir(src)):
    path = os.path.join(src, top)
    if not os.path.isdir(path) or top in skip:
        continue
    if top not in named:
        failures.append("Layout does not name the folder " + top)
    if top not in ("framework", "game", "platform", "tests"):
        continue
    for root, dirs, _files in os.walk(path):
        dirs[:] = [d for d in dirs if d not in ("corpus", "build")]
        rel = os.path.relpath(root, src)
        depth = rel.count("/")
        if top == "tests" and depth > 1:
            continue
        # Source folders down to the libraries (four levels, e.g. game/social/user/ui).
        if depth <= 3 and rel not in named:
            failures.append("Layout does not name the folder " + rel)

for f in failures:
    print("check_readme: " + f)
if not failures:
    print("README: %d lines, its options and folders all found" % len(lines))
sys.exit(1 if failures else 0)
