#!/usr/bin/env python3
"""What a retry of damaged files reads: a file (default 256 MiB) with
scattered bad sectors (default 50) that fail the three reads of the first
copy and read afterwards, copied with `velmora-cli copy` (which keeps a damage
record), then `velmora-cli retry --all --drive MOUNT`. The FUSE disc's trace
gives every read request of the retry: how many, and how many bytes.

Run through bench/retry.sh, which builds the programs.
"""

import argparse
import hashlib
import os
import subprocess
import sys
import time

import bench

SECTOR = bench.SECTOR
MIB = bench.MIB


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(4 * MIB):
            h.update(chunk)
    return h.hexdigest()


def trace_requests(path, start):
    """(requests, bytes asked, bytes returned, failed) of the trace's lines
    from line `start` on: "PATH OFFSET SIZE BYTES|EIO"."""
    requests = asked = returned = failed = 0
    with open(path) as f:
        lines = f.read().splitlines()[start:]
    for line in lines:
        parts = line.rsplit(" ", 3)
        requests += 1
        asked += int(parts[2])
        if parts[3] == "EIO":
            failed += 1
        else:
            returned += int(parts[3])
    return requests, asked, returned, failed


def count_lines(path):
    with open(path) as f:
        return sum(1 for _ in f)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size-mib", type=int, default=int(os.environ.get("BENCH_SIZE_MIB", 256)))
    parser.add_argument("--bad", type=int, default=int(os.environ.get("BENCH_BAD", 50)))
    parser.add_argument("--attempts", type=int, default=3)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("BENCH_SEED", 2048)))
    parser.add_argument("--read-delay-us", type=int,
                        default=int(os.environ.get("BENCH_READ_DELAY_US", 300)))
    args = parser.parse_args()

    size = args.size_mib * MIB
    work = args.work
    source = os.path.join(work, "src")
    os.makedirs(source)
    data = os.path.join(source, bench.FILE_NAME)
    bench.make_source(data, size, args.seed)
    bad = bench.pick_bad_sectors(size // SECTOR, args.bad, args.seed)
    faults = os.path.join(work, "faults")
    with open(faults, "w") as f:
        for s in bad:
            f.write(f"bad /{bench.FILE_NAME} {s}s {s + 1}s 3\n")
    trace = os.path.join(work, "trace")
    env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CONFIG_HOME=os.path.join(work, "config"))
    cli = os.path.join(args.bin_dir, "velmora-cli")
    mount = os.path.join(work, "mnt")
    target = os.path.join(work, "out", bench.FILE_NAME)

    with bench.FaultDisc(os.path.join(args.bin_dir, "velmora-faultfs"), source, mount, faults,
                         os.path.join(work, "stats"), args.read_delay_us, 50000,
                         extra=("--trace", trace)):
        started = time.monotonic()
        copy = subprocess.run([cli, "copy", os.path.join(mount, bench.FILE_NAME), target],
                              env=env, capture_output=True, text=True)
        copy_time = time.monotonic() - started
        print(f"copy:  {copy.stdout.strip()} in {copy_time:.1f} s")
        if copy.returncode != 0:
            sys.exit("the copy failed: " + copy.stderr)
        after_copy = count_lines(trace)
        copy_requests, copy_asked, _, copy_failed = trace_requests(trace, 0)

        started = time.monotonic()
        retry = subprocess.run([cli, "retry", "--all", "--drive", mount, "--attempts",
                                str(args.attempts)], env=env, capture_output=True, text=True)
        retry_time = time.monotonic() - started
        print(f"retry: {retry.stdout.strip()} in {retry_time:.2f} s")
        if retry.returncode != 0:
            sys.exit("the retry did not complete: " + retry.stderr)
        requests, asked, returned, failed = trace_requests(trace, after_copy)

    same = digest(target) == digest(data)
    print()
    print(f"file: {args.size_mib} MiB, {len(bad)} bad sectors that read after 3 failures")
    print(f"copy:  {copy_requests} read requests ({copy_failed} failed), "
          f"{copy_asked} bytes asked")
    print(f"retry: {requests} read requests ({failed} failed), {asked} bytes asked, "
          f"{returned} bytes read; {len(bad)} x {SECTOR} = {len(bad) * SECTOR}")
    print(f"target equals the source: {'yes' if same else 'NO'}")
    if not same or asked > 2 * len(bad) * SECTOR:
        sys.exit(1)


if __name__ == "__main__":
    main()
