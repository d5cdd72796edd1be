#!/usr/bin/env bash
# Checks the naming rule (.clang-tidy, docs/architecture.md "Names") with
# clang-tidy's readability-identifier-naming: over every source file of the
# build's compile database, or over the files given. Exits non-zero on any
# name that breaks the rule, listing them.
#   scripts/check_names.sh [file.cpp ...]
# VELMORA_NAMES_BUILD names the build folder (default build/sanitize, which
# compiles the programs and the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_NAMES_BUILD:-$root/build/sanitize}
if [[ ! -f $build/compile_commands.json ]]; then
  echo "check_names: $build/compile_commands.json is missing: configure and build first" >&2
  exit 2
fi
if (($#)); then
  files=("$@")
else
  # The tree's own translation units; generated ones (moc) are the toolkit's.
  mapfile -t files < <(python3 -c '
import json, sys
root, build = sys.argv[1] + "/", sys.argv[2] + "/"
for entry in json.load(open(build + "compile_commands.json")):
    path = entry["file"]
    if path.startswith(root) and not path.startswith(build) and "/build/" not in path[len(root):]:
        print(path)' "$root" "$build" | sort -u)
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# GCC-only warning names in the sources are no error to clang. One file per
# process: clang-tidy folds the same finding in a header into one
# report per process, which would hide it in the other files. Each process
# writes a log of its own: clang-tidy writes a finding in several pieces,
# which parallel processes sharing one file would interleave.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 1 sh -c \
    'exec clang-tidy -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option "$3" >"$2/$(printf %s "$3" | md5sum | cut -c1-32).log" 2>&1' \
    check-names "$build" "$logs" || status=$?
cat "$logs"/*.log >"$logs/all" 2>/dev/null || true
log=$logs/all
# Names older than the rule are listed in check_names.baseline until they are
# renamed; every other finding fails.
python3 - "$log" "$root" "$status" <<'PY'
import os, re, sys
log, root, status = sys.argv[1], sys.argv[2] + "/", int(sys.argv[3])
baseline = set()
for line in open(root + "scripts/check_names.baseline", encoding="utf-8"):
    if line.strip() and not line.startswith("#"):
        baseline.add(line.strip())
found = re.compile(r"^(.*?):\d+:\d+: (?:error|warning): invalid case style for (.*?) '(.*?)'")
new, old, other = set(), set(), []
for line in open(log, encoding="utf-8", errors="replace"):
    m = found.match(line)
    if m:
        path = os.path.normpath(m.group(1))
        path = path[len(root):] if path.startswith(root) else path
        key = f"{path}: {m.group(2)} '{m.group(3)}'"
        (old if key in baseline else new).add(key + "  (" + line.split(": ", 1)[0] + ")")
    elif re.search(r"\berror:", line) and "invalid case style" not in line:
        other.append(line.rstrip())
for key in sorted(new):
    print(key)
if other and status != 0 and not new:
    print("\n".join(other[:20]))
    sys.exit("check_names: clang-tidy failed")
if new:
    sys.exit(f"check_names: {len(new)} names break the rule (docs/architecture.md, \"Names\")")
print(f"check_names: no new names break the rule ({len(old)} older ones still listed in check_names.baseline)")
PY
