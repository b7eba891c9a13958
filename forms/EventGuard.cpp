/*
 * Runs handlers inside a catch-all and passes what escapes, except EAbort, to the error report.
 */
#include "forms/EventGuard.h"

#include "forms/EAbort.h"
#include "forms/ErrorReport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace forms {
namespace {

void report(const char *message) noexcept
{
    try {
        showErrorReport(message);
    } catch (...) {
        // _Exit does not promise to write buffered output, so that happens first.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

} // namespace

void runGuarded(const std::function<void()> &handler) noexcept
{
    try {
        handler();
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        report(error.what());
    } catch (...) {
        report("Unknown exception");
    }
}

} // namespace forms
