#pragma once

// The crash-state explorer: runs one workload of store calls under the
// recorder (Recorder.h), then puts every crash state that the persistence
// model (Model.h) allows on disk in its place, one after the other, and checks
// it with the store itself:
// - every note holds one of its versions (before or after the call that was
//   running), byte for byte, never empty, never a mix, never missing; a note
//   that holds neither is allowed only while another listed note holds its
//   old bytes whole (the copy a save in place keeps), and a note that is
//   absent only while its own "~" copy holds them (the backup of Windows'
//   replace, between its two renames);
// - a note the calls make (a new note, a conflict copy) is absent or whole;
// - every listed title reads back;
// - a listed note that no version has (a leftover) holds whole bytes of a
//   version, and the workload's next operation removes it unless it is a
//   "~" copy that differs from its note (kept for the user to see);
// - once a call has returned, its result is durable: a crash after it shows
//   no state from before it; after the last call returned, only the new state.
#include "Trace.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace crash {

struct Workload {
    std::string name;
    // The notes folder under the root, "Zimrel" unless the workload says.
    std::string notes = "Zimrel";
    // Makes the starting tree under the root; not recorded.
    std::function<void(const std::filesystem::path &root)> setUp;
    // The store calls explored, in order; each takes the notes folder.
    std::vector<std::function<void(const std::string &folder)>> calls;
    // What the user does next on whatever a crash left (saves the note
    // again, say); may be empty.
    std::function<void(const std::string &folder)> next;
    // false: the file system has no O_TMPFILE.
    bool namelessFiles = true;
    // false: the file system has no renameat2 flags (RENAME_EXCHANGE).
    bool exchange = true;
};

struct Report {
    std::size_t operations = 0; // system calls recorded that the model knows
    std::size_t states = 0;     // crash states explored
    std::size_t distinct = 0;   // of them different on disk, each checked
    bool sampled = false;
    std::size_t failed = 0;            // states that broke an invariant
    std::vector<std::string> failures; // the first few, each with its state
    std::string summary() const;
};

Report explore(const Workload &workload);

// Runs `action` as the user "nobody" and its group (effective ids; the saved
// ones stay root's, to come back). Throws what `action` throws.
void asNobody(const std::function<void()> &action);

} // namespace crash
