#pragma once

#include <optional>

// The program's command line, read before anything reaches for a display, so that
// --help and --version answer on a machine without one.
namespace app {

// --help (-h) and --version (-v) print their answer on standard output; any other
// argument is refused with a message on standard error, but for the desktop
// session's own "-session ID", which goes on to the windows. Returns the exit status
// when the program ends here: 0 after an answer, 2 after a refusal. Returns nothing
// when there are no arguments (or only the session's): the program goes on to open
// its windows.
std::optional<int> answerCommandLine(int argc, char *argv[]);

} // namespace app
