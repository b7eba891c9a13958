#pragma once

#include "store/os/Os.h"

#include <string>

// The keeping of another program's version of a note on Windows: what a save
// or a delete moved aside is judged against the version loaded, and kept under
// a name of its own where it is another. Windows builds only.
namespace store::os {

// What the note's name held and is now at `aside`: gone where it is the loaded
// version, else kept under a name of its own.
int settleAside(const std::wstring &aside, const std::wstring &folder, const Guard &guard);

} // namespace store::os
