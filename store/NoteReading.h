#pragma once

// Reading a note without keeping a stamp of it: for the tests, the fuzzers and
// the benchmarks, which look at what a read yields. The program itself reads
// with ReadNoteFile (NoteStore.h), which its saves need.
#include "store/NoteStore.h"

#include <functional>
#include <string>
#include <string_view>

namespace store {

// Reads the note `title` as ReadNoteFile does, with its limits and errors,
// handing every line (without its line end) to `onLine` as soon as it is read.
// A view passed to `onLine` is valid during that call only. Lines already
// handed over stay; what `onLine` throws passes through unchanged.
using LineSink = std::function<void(std::string_view line)>;
void ReadNoteLines(const std::string &folder, const std::string &title, const LineSink &onLine);

// ReadNoteFile without the stamp.
void ReadNoteText(const std::string &folder, const std::string &title, std::string &text);

} // namespace store
