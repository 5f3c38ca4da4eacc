#!/usr/bin/env python3
"""Every program the run scripts and the tests' scripts call comes from a package of
tools/debian-packages.txt or from Debian's base (a package of priority required or important), so a minimal
machine set up from that list runs them all. The programs are the command words of each shell script (and
the tools/bench-report script's interpreter); shell builtins and the scripts' own functions are left out.
usage: check_packages.py SOURCE_DIR"""
import os
import re
import shutil
import subprocess
import sys

src = sys.argv[1]
wanted = set()
for line in open(os.path.join(src, "tools", "debian-packages.txt")):
    line = line.strip()
    if line and not line.startswith("#"):
        wanted.add(line)

scripts = []
for root, dirs, files in os.walk(src):
    dirs[:] = [d for d in dirs if d not in ("build", ".git", "corpus")]
    for f in files:
        path = os.path.join(root, f)
        if f.endswith(".sh"):
            scripts.append(path)
        elif os.access(path, os.X_OK) and not f.endswith((".py", ".cpp", ".h")):
            with open(path, "rb") as fh:
                if fh.read(2) == b"#!":
                    scripts.append(path)

BUILTINS = set("""alias bg bind break builtin caller cd command compgen complete continue declare dirs disown echo
enable eval exec exit export false fc fg getopts hash help history jobs kill let local logout mapfile popd
printf pushd pwd read readarray readonly return set shift shopt source suspend test times trap true type
typeset ulimit umask unalias unset wait if then else elif fi case esac for while until do done in function
select time coproc { } [ [[ ]] ! . : -- env""".split())

# The scripts' own functions, across the files that source each other.
functions = set()
for path in scripts:
    functions |= set(re.findall(r"^\s*([A-Za-z_][\w-]*)\s*\(\)\s*\{", open(path, errors="replace").read(), re.M))


def commands_of(text):
    """The shell text with its quoted words' text taken out: single-quoted text (an awk or sed program, a
    pattern) goes whole, double-quoted text keeps only its command substitutions."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c == "'":
            j = text.find("'", i + 1)
            i = len(text) if j < 0 else j + 1
            out.append("''")
            continue
        if c == '"':
            j = i + 1
            depth = 0
            while j < len(text) and (text[j] != '"' or depth > 0):
                if text[j] == "\\":
                    j += 1
                elif text.startswith("$(", j):
                    depth += 1
                    out.append(" ; ")
                    j += 1
                elif depth > 0 and text[j] in "'\"":
                    # A quoted word inside the substitution: its text is no command either.
                    k = text.find(text[j], j + 1)
                    j = len(text) if k < 0 else k
                elif text[j] == ")" and depth > 0:
                    depth -= 1
                    out.append(" ; ")
                elif depth > 0:
                    out.append(text[j])
                j += 1
            i = j + 1
            out.append('""')
            continue
        out.append(c)
        i += 1
    return "".join(out)


# Commands that run another command after so many arguments of their own.
WRAPPERS = {"orn_quiet": 1, "orn_step": 1, "timeout": 1, "setsid": 0, "sudo": 0, "nice": 0, "exec": 0}
# The project's own programs, called by their built paths.
OWN = {"skarn", "skarn-test-server"}
programs = {}  # name -> a script calling it
for path in scripts:
    text = open(path, encoding="utf-8", errors="replace").read()
    first = text.split("\n", 1)[0]
    m = re.match(r"#!\s*(?:/usr/bin/env\s+)?(\S+)", first)
    interp = os.path.basename(m.group(1)) if m else ""
    if interp:
        programs.setdefault(interp, path)
    # A sourced file has no first line of its own: bash reads it.
    if interp not in ("bash", "sh") and not (path.endswith(".sh") and not first.startswith("#!")):
        continue
    # Heredoc bodies (an embedded script or text) are not commands.
    text = re.sub(r"<<-?\s*'?(\w+)'?.*?\n.*?^\s*\1\s*$", "", text, flags=re.S | re.M)
    text = "\n".join(l for l in text.split("\n") if not l.lstrip().startswith("#"))
    # An array's words, over as many lines as it takes, are no commands.
    text = re.sub(r"\b[A-Za-z_]\w*\+?=\([^()]*\)", "x=0", text)
    # Arithmetic, $((...)) and ((...)), holds no command.
    text = re.sub(r"\$?\(\((?:[^()]|\([^()]*\))*\)\)", "0", text)
    for line in commands_of(text).split("\n"):
        line = line.split(" #", 1)[0]
        # A command word: at the start, after a separator, a "$(" or a keyword, past variable assignments.
        for seg in re.split(r"\|\||&&|[|;&]|\$\(|\(|`|\bthen\b|\bdo\b|\belse\b|\bcommand\b|\benv\b", line):
            words = seg.strip().split()
            while words:
                while words and (re.match(r"^[A-Za-z_]\w*=", words[0]) or words[0] in ("!", "if", "while", "until", "time")):
                    words = words[1:]
                # "$sudo apt-get ...": the variable may be empty; the command follows it.
                while words and words[0].startswith("$"):
                    words = words[1:]
                if not words:
                    break
                w = words[0]
                if not re.match(r"^[a-z][\w.+-]*$", w) or w in BUILTINS or w in OWN:
                    break
                if w not in functions:
                    programs.setdefault(w, path)
                if w not in WRAPPERS:
                    break
                # A wrapper runs the command after its own arguments.
                words = words[1 + WRAPPERS[w]:]

# A listed package's own dependencies come with it (python3 brings python3-minimal).
deps = set()
r = subprocess.run(["dpkg-query", "-W", "-f=${Depends},${Pre-Depends}\n"] + sorted(wanted), capture_output=True,
                   text=True)
for d in re.split(r"[,|\n]", r.stdout):
    d = d.strip().split(" ")[0].split(":")[0]
    if d:
        deps.add(d)
# Debian's own paths, not a user's (a pyenv or a local install before them).
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
base_cache = {}
failures = []
for prog, where in sorted(programs.items()):
    exe = shutil.which(prog, path=SYSTEM_PATH)
    if exe is None:
        # Not on this machine: only a listed package may provide it.
        failures.append("%s (called by %s) is not installed here" % (prog, os.path.relpath(where, src)))
        continue
    real = os.path.realpath(exe)
    owner = None
    for candidate in (exe, real, "/usr" + exe if not exe.startswith("/usr") else exe[4:]):
        r = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if r.returncode == 0:
            owner = r.stdout.split(":", 1)[0].split(",")[0].strip()
            break
    if owner is None:
        # An alternative (awk, python3): the package of the path the link resolves to.
        failures.append("%s (called by %s): no Debian package owns %s" % (prog, os.path.relpath(where, src), real))
        continue
    if owner in wanted or owner in deps:
        continue
    if owner not in base_cache:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Priority}", owner], capture_output=True, text=True)
        base_cache[owner] = r.stdout.strip() in ("required", "important")
    if not base_cache[owner]:
        failures.append("%s (called by %s) comes from %s, which is neither in tools/debian-packages.txt nor in "
                        "Debian's base" % (prog, os.path.relpath(where, src), owner))

for f in failures:
    print("check_packages: " + f)
if not failures:
    print("packages: %d programs, each from the list or Debian's base: %s" % (len(programs), " ".join(sorted(programs))))
sys.exit(1 if failures else 0)
