#pragma once

// The store operations whose crash states are explored: every way a save or a
// delete takes on disk.
#include "Explorer.h"
#include "WindowsModel.h"

#include <string>
#include <vector>

namespace crash {

std::vector<Workload> allWorkloads();

// What the file system under the store can do, as the protocol sees it
// (store/os/Files.h): every workload is explored for each set that the
// store's build knows. POSIX: with and without nameless files and exchange,
// played by the recorder; Windows (the store built on WindowsModel.cpp):
// MoveFileExW with and without write-through, ReplaceFileW whole or failing
// with each of its documented errors.
struct CapabilitySet {
    std::string name;
    bool namelessFiles = true;
    bool exchange = true;
    WindowsModel windows;
};
std::vector<CapabilitySet> capabilitySets();

// The workloads of `set`, named "<set>_<workload>".
std::vector<Workload> workloadsFor(const CapabilitySet &set);

} // namespace crash
