/*
 * Turns a recorded trace into the trees a crash could leave. For each prefix of the operations it
 * finds those that no flush has covered yet, picks sets of them to lose, and replays the rest in
 * order onto the starting tree. Which flush covers an operation is worked out once for the whole
 * trace, before the first prefix. Nothing here touches the disk: the visitor receives each tree as
 * plain maps.
 */
#include "Model.h"

#include <algorithm>
#include <limits>
#include <random>

namespace crash {

namespace {

// The largest value, so that std::min() replaces it with any real index, and an operation without
// a flush stays pending at every prefix.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

bool changesTree(const Op &op)
{
    return op.kind != Op::Flush && op.kind != Op::FlushAll;
}

// The first flush after operation `index` that makes it durable, or kNever.
std::size_t durableAt(const Trace &trace, std::size_t index)
{
    const Op &op = trace.ops[index];
    // A rename between two folders needs both flushed.
    std::size_t first = kNever;
    const bool twoNames = op.kind == Op::Rename || op.kind == Op::Exchange;
    // Zero means that no second flush is needed, so the maximum below is `first` alone. For a
    // rename from folder 1 to folder 2 with flushes of 1 at index 5 and of 2 at index 8, the
    // answer is 8.
    std::size_t second = twoNames && op.dir2 != op.dir ? kNever : 0;
    for (std::size_t at = index + 1; at < trace.ops.size(); ++at) {
        const Op &flush = trace.ops[at];
        if (flush.kind == Op::FlushAll) {
            first = std::min(first, at);
            second = std::min(second, at);
        } else if (flush.kind == Op::Flush) {
            // Operations on names wait for a flush of the folder, data and sizes for one of the
            // file itself.
            const bool names = op.kind == Op::Link || op.kind == Op::Unlink || twoNames;
            if (names ? flush.inode == op.dir : flush.inode == op.inode)
                first = std::min(first, at);
            if (twoNames && flush.inode == op.dir2)
                second = std::min(second, at);
        }
        if (first != kNever && second != kNever)
            return std::max(first, second);
    }
    return kNever;
}

// Bytes and size are kept apart during the replay because either can be lost without the other;
// stateOf() joins them at the end.
struct Files {
    std::map<int, std::string> written;
    std::map<int, std::uint64_t> sizes;
};

// Earlier operations may be missing from the tree, so a name need not hold what it held when the
// call was recorded.
void apply(const Op &op, TreeState &tree, Files &files)
{
    switch (op.kind) {
    case Op::Link:
        tree.names[op.dir][op.name] = op.inode;
        break;
    case Op::Unlink: {
        auto &names = tree.names[op.dir];
        // If a rename of file 2 over "a" was lost, "a" still names file 1, and the later unlink of
        // file 2 must leave it there.
        if (const auto found = names.find(op.name);
            found != names.end() && found->second == op.inode)
            names.erase(found);
        break;
    }
    case Op::Rename: {
        auto &from = tree.names[op.dir];
        if (const auto found = from.find(op.name); found != from.end() && found->second == op.inode)
            from.erase(found);
        // Set even if the old name is not in the tree: the loss of a file's creation does not undo
        // its later rename.
        tree.names[op.dir2][op.name2] = op.inode;
        break;
    }
    case Op::Exchange:
        // Both names are set from the recorded numbers, not swapped in the tree, so the result
        // does not depend on what was lost before.
        tree.names[op.dir][op.name] = op.inode2;
        tree.names[op.dir2][op.name2] = op.inode;
        break;
    case Op::Data: {
        std::string &bytes = files.written[op.inode];
        // With the first piece of an empty file lost, 100 bytes at 4096 give 4196 bytes, the first
        // 4096 of them zeros.
        if (bytes.size() < op.offset + op.bytes.size())
            bytes.resize(op.offset + op.bytes.size(), '\0');
        bytes.replace(op.offset, op.bytes.size(), op.bytes);
        break;
    }
    case Op::Size:
        files.sizes[op.inode] = op.offset;
        break;
    case Op::Flush:
    case Op::FlushAll:
        break;
    }
}

// `lost` is indexed by operation and must reach at least to `prefix`.
TreeState stateOf(const Trace &trace, std::size_t prefix, const std::vector<bool> &lost)
{
    TreeState tree;
    tree.names = trace.names;
    Files files;
    for (std::size_t id = 0; id < trace.inodes.size(); ++id) {
        if (!trace.inodes[id].folder) {
            files.written[int(id)] = trace.inodes[id].bytes;
            const auto size = trace.sizes.find(int(id));
            files.sizes[int(id)] = size == trace.sizes.end() ? 0 : size->second;
        }
    }
    for (std::size_t at = 0; at < prefix; ++at) {
        if (!lost[at])
            apply(trace.ops[at], tree, files);
    }
    for (auto &[id, bytes] : files.written) {
        // Ten bytes written with their size lost leave an empty file; the size kept with the bytes
        // lost leaves ten zeros.
        bytes.resize(files.sizes[id], '\0');
        tree.bytes[id] = std::move(bytes);
    }
    return tree;
}

} // namespace

TreeState completeState(const Trace &trace, std::size_t prefix)
{
    return stateOf(trace, prefix, std::vector<bool>(trace.ops.size(), false));
}

Exploration exploreCrashStates(const Trace &trace,
                               const std::function<void(const CrashState &)> &visit)
{
    Exploration done;
    std::vector<std::size_t> durable(trace.ops.size());
    for (std::size_t at = 0; at < trace.ops.size(); ++at)
        durable[at] = durableAt(trace, at);
    std::mt19937_64 random(24);
    for (std::size_t prefix = 0; prefix <= trace.ops.size(); ++prefix) {
        std::vector<std::size_t> pending;
        for (std::size_t at = 0; at < prefix; ++at) {
            // A flush at index 4 has not yet run at prefix 4, so what it covers is still pending
            // there; from prefix 5 on it is durable.
            if (changesTree(trace.ops[at]) && durable[at] >= prefix)
                pending.push_back(at);
        }
        // Each subset as the pending operations it loses.
        std::vector<std::vector<bool>> subsets;
        if (pending.size() <= kFullSubsets) {
            // Bit i set means that pending[i] is lost: with three pending there are 8 subsets, and
            // subset 5 loses the first and the third.
            for (std::uint64_t subset = 0; subset < (std::uint64_t{1} << pending.size());
                 ++subset) {
                std::vector<bool> loses(pending.size());
                for (std::size_t i = 0; i < pending.size(); ++i)
                    loses[i] = (subset >> i & 1) != 0;
                subsets.push_back(loses);
            }
        } else {
            // The two extremes are added outright, as random draws over many operations would
            // hardly hit them.
            done.sampled = true;
            subsets.emplace_back(pending.size(), false);
            subsets.emplace_back(pending.size(), true);
            for (std::size_t draw = 0; draw < kSampledSubsets; ++draw) {
                std::vector<bool> loses(pending.size());
                for (std::size_t i = 0; i < pending.size(); ++i)
                    loses[i] = (random() & 1) != 0;
                subsets.push_back(loses);
            }
        }
        for (const std::vector<bool> &loses : subsets) {
            CrashState state;
            state.prefix = prefix;
            // Translates from places in `pending` to places in the whole trace, which is how
            // stateOf() looks them up.
            std::vector<bool> lost(trace.ops.size(), false);
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (loses[i]) {
                    lost[pending[i]] = true;
                    state.lost.push_back(pending[i]);
                }
            }
            state.tree = stateOf(trace, prefix, lost);
            visit(state);
            ++done.states;
        }
    }
    return done;
}

} // namespace crash
