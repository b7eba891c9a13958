/*
 * Gives each case a new notes folder and an empty dialog record; the check that can fail runs
 * last.
 */
#include "WindowSuite.h"

#include "DialogAnswers.h"

namespace support {

void WindowSuite::initTestCase()
{
    watchDialogs();
}

void WindowSuite::init()
{
    notes_ = std::make_unique<TempNotesFolder>();
    clearUnexpectedDialogs();
    startCase();
}

void WindowSuite::cleanup()
{
    application_.reset();
    endCase();
    notes_.reset();
    verifyNoDialogsLeft();
}

} // namespace support
