#pragma once

// The Windows backend as the explorer runs it: the calls of store/os/Files.h
// made as their Win32 counterparts are documented to act, each step of them a
// POSIX call that the recorder sees (WindowsModel.cpp), so that the store's
// one protocol is explored on the path it takes on Windows. The persistence
// model it stands on is written down in docs/saving.md ("Windows"):
// - ReplaceFileW is its documented steps: the replaced file renamed to the
//   backup name, then the replacement renamed to the note's name, its
//   attributes carried over; no write-through of its own. One of its
//   documented failures can be injected after its step (replaceFailure);
// - MoveFileExW is a rename, and with MOVEFILE_WRITE_THROUGH the folder's
//   flush as well, where the file system honours it (writeThrough);
// - FlushFileBuffers on a file makes its bytes durable and forces the
//   volume's metadata journal: every name made before it, in the folder;
// - DeleteFileW, CreateHardLinkW and CreateFileW make nothing durable.
namespace crash {

enum class ReplaceFailure {
    None,
    UnableToRemoveReplaced,   // 1175: before any step, both files at their names
    UnableToMoveReplacement,  // 1176: the backup renamed back, both at their names
    UnableToMoveReplacement2, // 1177: the replaced file left at the backup name
};

struct WindowsModel {
    ReplaceFailure replaceFailure = ReplaceFailure::None;
    bool writeThrough = true;
};

// The model the store's calls follow now; set by a workload before its calls.
WindowsModel &windowsModel();

} // namespace crash
