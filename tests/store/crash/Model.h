#pragma once

// The persistence model: which states a power cut may leave of a recorded
// operation (Trace.h). A weak disk, weaker than any one file system we know
// of, so that a protocol that holds here holds on ext4, XFS, btrfs and the
// rest without relying on what each of them happens to do:
//
// - The crash comes after any prefix of the recorded calls: 0, 1, ... all of
//   them. What the calls after it did is gone.
// - What was there when the recording began is durable.
// - Of the calls before the crash, an operation is durable once a flush after
//   it (and before the crash) covers it:
//   * a file's data and size by fsync/fdatasync of that file;
//   * a name made, removed or renamed in a folder (creat, mkdir, link,
//     unlink, rename) by fsync of that folder (a rename between two folders
//     by fsync of both); a new folder's own name by fsync of its parent, not
//     of itself;
//   * everything by syncfs or sync.
//   Nothing else makes anything durable: not close, not fsync of a file for
//   its name, not the order of the calls.
// - Every operation not yet durable may have reached the disk or not,
//   independently of every other: each subset of them is a crash state.
//   Those that did reach it take effect in the order they were made.
// - A write reaches the disk in pieces of 4 KiB (split where the file's
//   offset crosses a multiple of 4096), each piece on its own, in any order;
//   the size a write gives a file is an operation of its own, so that a file
//   can be longer than its written bytes (zeros) or shorter.
// - A rename is atomic: the new name names the file and the old one is gone,
//   both or neither; but not durable until its folder is flushed. So is an
//   exchange (renameat2 RENAME_EXCHANGE): both names swap their files, or
//   neither does.
// - A name made for a file whose bytes are lost names the file all the same:
//   the bytes it shows are those that reached the disk.
// - Owners, modes and extended attributes are taken as the operation left
//   them; the model explores bytes and names.
//
// The states are many: every subset of the pending operations at every
// prefix. Where a prefix has at most kFullSubsets pending operations, every
// subset is explored; beyond that kSampledSubsets subsets are drawn with a
// fixed seed (so that every run explores the same ones), together with the
// subset of none and that of all of them.
#include "Trace.h"

#include <functional>

namespace crash {

inline constexpr std::size_t kFullSubsets = 10;
inline constexpr std::size_t kSampledSubsets = 1024;

// A state of the tree after a crash: each folder's names and each file's bytes.
struct TreeState {
    std::map<int, std::map<std::string, int>> names;
    std::map<int, std::string> bytes;
};

struct CrashState {
    std::size_t prefix = 0;        // how many operations ran before the crash
    std::vector<std::size_t> lost; // which of them did not reach the disk
    TreeState tree;
};

struct Exploration {
    std::size_t states = 0; // crash states explored
    bool sampled = false;   // some prefix was sampled rather than enumerated
};

// The state with every operation of the first `prefix` durable.
TreeState completeState(const Trace &trace, std::size_t prefix);

// Calls `visit` for every crash state the model allows (see above).
Exploration exploreCrashStates(const Trace &trace,
                               const std::function<void(const CrashState &)> &visit);

} // namespace crash
