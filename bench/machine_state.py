"""Runs a command on a machine in one of two states (see machine-state.sh).

machine_state.py fresh|in-use [--cache GIB] [--hold GIB] [--keep N] [--beside COMMAND]
                 [--files FOLDER] -- COMMAND ...

fresh    the page cache dropped and memory compacted: free memory lies in large
         blocks, as after a boot.
in-use   memory as a desktop leaves it after a day: the page cache dropped, then
         --cache GiB of files read into it a slice at a time, each slice beside a
         slice of --hold GiB of the process's own memory, of which all but every
         --keep-th 4 KiB page is then given back. Free memory is then 4 KiB holes between
         pages in use, and a 2 MiB page can only be had by moving pages about.
         --beside runs a command (a build) over and over while COMMAND runs.
Both print, for the time COMMAND ran, the kernel's counters of large pages given
or refused at a fault and of the compactions a fault waited for, and before it,
how much free memory lay in blocks of 2 MiB or more. Run as root (the caches).
"""

import argparse
import mmap
import os
import signal
import subprocess
import sys
import time

SLICE = 64 << 20
PAGE = mmap.PAGESIZE
COUNTERS = ("thp_fault_alloc", "thp_fault_fallback", "compact_stall", "compact_success",
            "compact_fail")


def write_proc(path, value):
    with open(path, "w") as knob:
        knob.write(value)


def counters():
    with open("/proc/vmstat") as vmstat:
        values = dict(line.split() for line in vmstat)
    return {name: int(values.get(name, 0)) for name in COUNTERS}


def free_in_large_blocks():
    """Free memory in blocks of 2 MiB or more, and all free memory, in MiB."""
    large = total = 0
    with open("/proc/buddyinfo") as buddy:
        for line in buddy:
            counts = [int(field) for field in line.split()[4:]]
            for order, count in enumerate(counts):
                mib = count * (PAGE << order) / (1 << 20)
                total += mib
                if (PAGE << order) >= 2 << 20:
                    large += mib
    return large, total


def files_for_cache(folder, gib):
    """Files of `gib` GiB in all, made once and kept for the next run."""
    os.makedirs(folder, exist_ok=True)
    chunk = os.urandom(1 << 20)
    paths = []
    for i in range(int(gib * 4)):
        path = os.path.join(folder, f"cache-{i:03}")
        if not os.path.exists(path) or os.path.getsize(path) != 256 << 20:
            with open(path, "wb") as out:
                for _ in range(256):
                    out.write(chunk)
        paths.append(path)
    return paths


def fill(paths, hold_gib, keep):
    """Reads the files into the page cache a slice at a time, each slice beside
    its share of memory of our own, touched on small pages; then gives back all
    but every `keep`-th page of ours. Gives the memory kept, which must stay
    mapped."""
    cache_bytes = len(paths) * (256 << 20)
    share = int(SLICE * (hold_gib * (1 << 30)) / cache_bytes) // PAGE * PAGE
    kept = []
    for path in paths:
        with open(path, "rb", buffering=0) as source:
            while source.read(SLICE):
                if share:
                    block = mmap.mmap(-1, share, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
                    block.madvise(mmap.MADV_NOHUGEPAGE)
                    for offset in range(0, share, PAGE):
                        block[offset] = 1
                    kept.append(block)
    for block in kept:
        for offset in range(0, len(block) - PAGE, keep * PAGE):
            block.madvise(mmap.MADV_DONTNEED, offset + PAGE, (keep - 1) * PAGE)
    return kept


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("state", choices=("fresh", "in-use"))
    arguments.add_argument("--cache", type=float, default=6)
    arguments.add_argument("--hold", type=float, default=4)
    arguments.add_argument("--keep", type=int, default=4)
    arguments.add_argument("--beside")
    arguments.add_argument("--files", default=os.path.join(os.environ.get("TMPDIR", "/var/tmp"),
                                                         "zimrel-machine-state"))
    given = sys.argv[1:]
    split = given.index("--") if "--" in given else len(given)
    options = arguments.parse_args(given[:split])
    command = given[split + 1:]
    if not command:
        arguments.error("no command to run after --")

    os.sync()
    write_proc("/proc/sys/vm/drop_caches", "3")
    kept = []
    beside = None
    if options.state == "fresh":
        write_proc("/proc/sys/vm/compact_memory", "1")
    else:
        paths = files_for_cache(options.files, options.cache)
        os.sync()
        write_proc("/proc/sys/vm/drop_caches", "3")
        kept = fill(paths, options.hold, options.keep)
        if options.beside:
            beside = subprocess.Popen(["sh", "-c", f"while :; do {options.beside}; done"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
            time.sleep(5)  # the build under way before the first round
    large, total = free_in_large_blocks()
    print(f"{options.state}: {total:,.0f} MiB free, {large:,.0f} MiB of it in blocks of 2 MiB "
          f"or more; page cache and own memory as set", file=sys.stderr, flush=True)
    before = counters()
    try:
        status = subprocess.call(command)
    finally:
        if beside:
            os.killpg(beside.pid, signal.SIGTERM)
            beside.wait()
        for block in kept:
            block.close()
        if options.state == "in-use":  # the cache back to the machine
            for path in paths:
                with open(path, "rb") as source:
                    os.posix_fadvise(source.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
    after = counters()
    print(f"{options.state}, while the command ran: "
          + ", ".join(f"{name} {after[name] - before[name]}" for name in COUNTERS),
          file=sys.stderr, flush=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
