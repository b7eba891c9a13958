#pragma once

// The store operations whose crash states are explored: every way a save or a
// delete takes on disk.
#include "Explorer.h"

#include <vector>

namespace crash {

std::vector<Workload> allWorkloads();

} // namespace crash
