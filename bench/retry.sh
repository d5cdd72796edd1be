#!/usr/bin/env bash
# What a retry of damaged files reads (bench/retry.py): run.sh's release
# build of velmora-cli and velmora-faultfs, then the copy and the retry of a
# file with healed bad sectors. Options (or BENCH_* variables) go to
# retry.py, e.g. --size-mib 16 --bad 10.
set -euo pipefail
BENCH_SCRIPT=retry.py exec "$(dirname "${BASH_SOURCE[0]}")/run.sh" "$@"
