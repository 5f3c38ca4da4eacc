#!/usr/bin/env python3
"""tools/check-label-depends over a small build: a complete one passes; each planted gap is named.
usage: check_label_depends_test.py SOURCE_DIR"""
import json
import os
import subprocess
import sys
import tempfile

script = os.path.join(sys.argv[1], "tools", "check-label-depends")

# A label's unit tests, a smoke run of the client and its server (not built yet: CTest lists no command, CMake
# wrote it), and a run that reads the package through the client's own dependency.
GRAPH = {
    "tests-core": ["tests/core/core_tests"],
    "tests/core/core_tests": ["tests/core/a.o"],
    "tests-home": ["tests/home/home_tests", "game/skarn/skarn", "server/skarn-test-server"],
    "tests/home/home_tests": [],
    "tests-threaded": ["tests/home/home_tests"],
    "game/skarn/skarn": ["game/skarn/main.o", "skarn_package"],
    "skarn_package": ["package/skarn.pkg"],
    "package/skarn.pkg": [],
    "server/skarn-test-server": [],
    "tests/core/a.o": [],
}


def tests_json(build):
    b = lambda p: os.path.join(build, p)
    return {"tests": [
        {"name": "core_a", "command": [b("tests/core/core_tests"), "--gtest_filter=A"],
         "properties": [{"name": "LABELS", "value": ["core"]}]},
        {"name": "home_a", "command": [b("tests/home/home_tests")],
         "properties": [{"name": "LABELS", "value": ["home", "threaded"]}]},
        {"name": "home_run", "properties": [{"name": "LABELS", "value": ["home"]}],
         "recorded": ["/src/check.sh", b("game/skarn/skarn"), b("server/skarn-test-server"),
                      b("package/skarn.pkg")]},
        {"name": "unlabelled_NOT_BUILT", "properties": []},
        {"name": "scripted", "command": ["/usr/bin/python3", "/src/x.py", build],
         "properties": [{"name": "LABELS", "value": ["core"]}]},
    ]}


def without(graph, node, dep):
    g = {k: list(v) for k, v in graph.items()}
    g[node].remove(dep)
    return g


CASES = [
    ("a program a smoke run names", lambda g: without(g, "tests-home", "server/skarn-test-server"),
     ["label home: tests-home does not build server/skarn-test-server (run by home_run)"]),
    ("a file a program's dependency makes", lambda g: without(g, "game/skarn/skarn", "skarn_package"),
     ["label home: tests-home does not build package/skarn.pkg (run by home_run)"]),
    ("a unit test program", lambda g: without(g, "tests-core", "tests/core/core_tests"),
     ["label core: tests-core does not build tests/core/core_tests (run by core_a)"]),
    ("a label with no target", lambda g: {k: v for k, v in g.items() if k != "tests-core"},
     ["label core: no target tests-core"]),
]


def run(graph, drop_recorded=False):
    with tempfile.TemporaryDirectory() as build:
        tests = tests_json(build)
        os.makedirs(os.path.join(build, "test-commands"))
        for t in tests["tests"]:
            words = t.pop("recorded", None)
            if words and not drop_recorded:
                with open(os.path.join(build, "test-commands", t["name"] + ".txt"), "w") as f:
                    f.write("\n".join(words) + "\n")
        for p in ("tests.json", "graph.json"):
            with open(os.path.join(build, p), "w") as f:
                json.dump(tests if p == "tests.json" else graph, f)
        r = subprocess.run([sys.executable, script, "--tests", os.path.join(build, "tests.json"), "--graph",
                            os.path.join(build, "graph.json"), build], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


failures = []
code, out = run(GRAPH)
if code != 0:
    failures.append("the complete build failed:\n" + out)
for name, change, wanted in CASES:
    code, out = run(change(GRAPH))
    if code != 1:
        failures.append(f"{name}: exit {code}, want 1:\n{out}")
    for w in wanted:
        if w not in out:
            failures.append(f"{name}: no line with {w!r}:\n{out}")
code, out = run(GRAPH, drop_recorded=True)
if code != 1 or "test home_run: its command is not known" not in out:
    failures.append(f"a test with no command known: exit {code}, want 1:\n{out}")
for f in failures:
    print("check_label_depends_test: " + f)
if not failures:
    print(f"check-label-depends: the complete build and {len(CASES) + 1} planted gaps as expected")
sys.exit(1 if failures else 0)
