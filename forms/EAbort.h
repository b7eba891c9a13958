#pragma once

#include <stdexcept>

namespace forms {

// Leaves an event handler quietly: the event guard drops it without a report.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
    explicit EAbort(const std::string &message) : std::runtime_error(message) {}
};

} // namespace forms
