#pragma once

#include <QStringList>

#include <memory>

namespace forms {
class TApplication;
}

// The program as its entry starts it, for the tests of its windows.
namespace support {

// The application object with everything the entry's start-up makes: the four
// windows, hidden, the main window first, and the note list of the notes folder
// that "localappdata" names now. Up to the run loop: the test shows what it
// needs. The windows go when the returned object goes.
std::unique_ptr<forms::TApplication> startProgram();

// The titles the main window lists, top to bottom.
QStringList listed();

} // namespace support
