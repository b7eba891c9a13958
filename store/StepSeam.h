#pragma once

// A seam for the tests alone: a save and a delete call betweenSteps with the
// name of the step they have just done, so that a test can act there as
// another program would. Nothing in the program sets it.
#include <functional>
#include <string_view>

namespace store {

inline std::function<void(std::string_view step)> onStep;

inline void betweenSteps(std::string_view step)
{
    if (onStep)
        onStep(step);
}

} // namespace store
