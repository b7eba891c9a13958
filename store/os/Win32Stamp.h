#pragma once

#include "store/os/Os.h"

#include <windows.h>

#include <string>

// The stamps of files on Windows: what tells whether a note changed since it
// was loaded. Windows builds only.
namespace store::os {

// The stamp of an open file: its id and size, and the times of the last
// change of its bytes and of anything about it.
bool stampOf(HANDLE file, FileStamp &stamp);

} // namespace store::os
