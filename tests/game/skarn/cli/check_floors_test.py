#!/usr/bin/env python3
"""tools/check-floors against small trees: a clean one passes; each planted fault is named.
usage: check_floors_test.py SOURCE_DIR"""
import os
import subprocess
import sys
import tempfile

script = os.path.join(sys.argv[1], "tools", "check-floors")
FLOORS = ("eng\norn_core\nskarn_a\nskarn_b\n"
          "beside server: protocol/ framework/ server/ game/a/Schema.def\nbeside tests: framework/ game/ server/ tests/\n")
CLEAN = {
    "tools/floors.txt": FLOORS,
    "platform/engine/CMakeLists.txt": "orn_library(eng)\n",
    "platform/engine/E.h": "#pragma once\n",
    "framework/core/CMakeLists.txt": "orn_library(orn_core DEPS eng Threads::Threads)\n",
    "framework/core/C.h": '#include "platform/engine/E.h"\n',
    "game/a/CMakeLists.txt": "orn_library(skarn_a DEPS orn_core\n  PRIVATE_DEPS ${X} nlohmann_json::nlohmann_json)\n",
    "game/a/A.h": '#include "framework/core/C.h"\n#include "protocol/x.pb.h"\n#include <vector>\n',
    "game/a/inner/In.cpp": '#include "game/a/A.h"\n#include "In.h"\n',
    "game/a/inner/In.h": "#pragma once\n",
    "game/b/CMakeLists.txt": "# a comment naming skarn_c\norn_library(skarn_b DEPS skarn_a)\n",
    "game/b/B.cpp": '#include "game/a/A.h"\n',
    "game/a/Schema.def": "",
    "server/w/World.cpp": '#include "server/w/World.h"\n#include "framework/core/C.h"\n#include "game/a/Schema.def"\n',
    "server/w/World.h": '#include "protocol/x.pb.h"\n',
    "tests/support/Kit.h": '#include "server/w/World.h"\n',
    "tests/a/ATest.cpp": '#include "game/a/A.h"\n#include "tests/support/Kit.h"\n',
}
CASES = [
    ("an include up a floor", {"game/a/A2.cpp": '#include "game/b/B.h"\n', "game/b/B.h": ""},
     ["game/a/A2.cpp:1: skarn_a (floor 3) includes game/b/B.h of skarn_b (floor 4)",
      "game/a and game/b include each other"]),
    ("a CMake dependency up a floor", {"game/a/CMakeLists.txt": "orn_library(skarn_a DEPS skarn_b)\n"},
     ["skarn_a (floor 3) lists skarn_b (floor 4)"]),
    ("a dependency on the same floor", {"tools/floors.txt": "eng\norn_core\nskarn_a skarn_b\n"},
     ["skarn_b (floor 3) lists skarn_a (floor 3)"]),
    ("a library on no floor", {"game/c/CMakeLists.txt": "orn_library(skarn_c)\n"},
     ["library skarn_c stands on no floor"]),
    ("a library part is its owner's", {"game/b/part/CMakeLists.txt": "orn_library_part(skarn_b)\n",
                                       "game/b/part/P.cpp": '#include "game/a/A.h"\n',
                                       "game/a/A3.cpp": '#include "game/b/part/P.h"\n', "game/b/part/P.h": ""},
     ["game/a/A3.cpp:1: skarn_a (floor 3) includes game/b/part/P.h of skarn_b (floor 4)"]),
    ("the server on the tests", {"server/w/World.cpp": '#include "server/w/World.h"\n#include "tests/support/Kit.h"\n'},
     ["server/w/World.cpp:2: server/ includes tests/support/Kit.h, outside its line"]),
    ("the server on a game library", {"server/w/World.h": '#include "game/a/A.h"\n'},
     ["server/w/World.h:1: server/ includes game/a/A.h, outside its line"]),
    ("the house on the tests", {"game/b/B.cpp": '#include "game/a/A.h"\n#include "tests/support/Kit.h"\n'},
     ["game/b/B.cpp:2: the house includes tests/support/Kit.h of tests/"]),
    ("two folders of the battle include each other",
     {"game/battle/x/X.h": '#include "game/battle/y/Y.h"\n', "game/battle/y/Y.h": '#include "game/battle/x/X.h"\n'},
     ["game/battle/x and game/battle/y include each other (1 and 1 lines)"]),
    ("a test on a benchmark", {"tests/a/ATest.cpp": '#include "bench/B.h"\n', "bench/B.h": ""},
     ["tests/a/ATest.cpp:1: tests/ includes bench/B.h, outside its line"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, script, "--root", root], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


failures = []
code, out = run(CLEAN)
if code != 0:
    failures.append("the clean tree failed:\n" + out)
for name, change, wanted in CASES:
    code, out = run({**CLEAN, **change})
    if code != 1:
        failures.append(f"{name}: exit {code}, want 1:\n{out}")
    for w in wanted:
        if w not in out:
            failures.append(f"{name}: no line with {w!r}:\n{out}")
for f in failures:
    print("check_floors_test: " + f)
if not failures:
    print(f"check-floors: the clean tree and {len(CASES)} planted faults as expected")
sys.exit(1 if failures else 0)
