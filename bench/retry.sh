#!/usr/bin/env bash
# What a retry of damaged files reads (bench/retry.py): a release build of
# velmora-cli and velmora-faultfs in build/release, then the copy and the
# retry of a file with healed bad sectors. Options (or BENCH_* variables) go
# to retry.py, e.g. --size-mib 16 --bad 10.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora-cli velmora-faultfs >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-retry-bench-XXXXXX")
cleanup() {
  if mountpoint -q "$work/mnt" 2>/dev/null; then fusermount3 -u "$work/mnt" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

/usr/bin/python3 "$root/bench/retry.py" --bin-dir "$build/bin" --work "$work" "$@"
