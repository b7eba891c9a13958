"""Runs a command on a machine in one of two states (see machine-state.sh).

machine_state.py fresh|in-use [--take GIB] [--cache GIB] [--beside COMMAND]
                 [--files FOLDER] -- COMMAND ...

fresh    the page cache dropped and memory compacted: free memory lies in large
         blocks, as after a boot.
in-use   memory as a desktop leaves it after a day, where few 2 MiB blocks are
         free and a large page is often had only by moving pages about: free
         memory is taken a 2 MiB page at a time and given back but for one 4 KiB
         page of each, until less than 256 MiB of free memory lies in blocks of
         2 MiB or more (or --take GiB were taken, 24 unless told; never more than
         512 MiB are taken at once, and 1 MiB of each 512 kept); then --cache GiB
         of files (6 unless told, made once in --files) are read into the page
         cache, which fills the small holes. While COMMAND runs, the large blocks
         the kernel frees again by compacting in the background are taken as they
         come, and --beside runs a command (a build) over and over.
Both print, for the time COMMAND ran, the kernel's counters of large pages given
or refused at a fault and of the compactions a fault waited for, and before it,
how much free memory lay in blocks of 2 MiB or more. Run as root (the caches).
"""

import argparse
import ctypes
import mmap
import os
import signal
import subprocess
import sys
import threading
import time

SLICE = 64 << 20
ROUND = 512 << 20
SCARCE = 256  # MiB of free memory in large blocks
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


def thp_faults():
    return counters()["thp_fault_alloc"]


def take_round(kept):
    """Takes ROUND bytes of free memory a 2 MiB page at a time and gives back
    all of each page but its first 4 KiB; gives how many large pages it got."""
    large = 2 << 20
    faults = thp_faults()
    block = mmap.mmap(-1, ROUND + large, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
    start = -address_of(block) % large
    block.madvise(mmap.MADV_HUGEPAGE, start, ROUND)
    for offset in range(start, start + ROUND, large):
        block[offset] = 1
    for offset in range(start, start + ROUND, large):
        block.madvise(mmap.MADV_DONTNEED, offset + PAGE, large - PAGE)
    kept.append(block)
    # A large page given back in part is split, and its rest freed, only when
    # the kernel's shrinkers run.
    write_proc("/proc/sys/vm/drop_caches", "2")
    return thp_faults() - faults


def break_large_blocks(kept, limit_gib):
    """Takes rounds until less than SCARCE MiB of free memory lies in blocks of
    2 MiB or more, or the kernel gives no more large pages, or `limit_gib` were
    taken. Each such block is then one small page short of whole. Gives the
    GiB taken."""
    taken = 0
    while taken < limit_gib * (1 << 30) and free_in_large_blocks()[0] >= SCARCE:
        got = take_round(kept)
        taken += ROUND
        if got < ROUND // (2 << 20) // 2:
            break
    return taken / (1 << 30)


def keep_breaking(kept, stop):
    """The kernel compacts in the background and frees large blocks again: takes
    them as they come, while the command runs, as a machine in use does."""
    while not stop.is_set():
        if free_in_large_blocks()[0] >= 2 * SCARCE:
            take_round(kept)
        # Seldom enough to leave the machine to the command and to others' work:
        # each round drops the kernel's caches of file names.
        stop.wait(2)


def address_of(block):
    return ctypes.addressof(ctypes.c_char.from_buffer(block))


def resident_mib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def fill_cache(paths):
    for path in paths:
        with open(path, "rb", buffering=0) as source:
            while source.read(SLICE):
                pass


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("state", choices=("fresh", "in-use"))
    arguments.add_argument("--cache", type=float, default=6)
    arguments.add_argument("--take", type=float, default=24)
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
    breaker = None
    stop = threading.Event()
    if options.state == "fresh":
        write_proc("/proc/sys/vm/compact_memory", "1")
    else:
        paths = files_for_cache(options.files, options.cache)
        os.sync()
        write_proc("/proc/sys/vm/drop_caches", "3")
        taken = break_large_blocks(kept, options.take)
        fill_cache(paths)
        print(f"in-use: took {taken:.1f} GiB a 2 MiB page at a time, kept "
              f"{len(kept) * ROUND / 512 / (1 << 20):.0f} MiB of it, read {options.cache:g} GiB "
              f"of files", file=sys.stderr, flush=True)
        breaker = threading.Thread(target=keep_breaking, args=(kept, stop))
        breaker.start()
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
        stop.set()
        if breaker:
            breaker.join()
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
