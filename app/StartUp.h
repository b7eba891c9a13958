#pragma once

// The program's start-up, up to its run loop. The entry calls it, and the tests
// and benchmarks call it too, so that they start exactly what the program starts.
namespace app {

// With the application object made: readies it, makes the four windows (hidden,
// the main window first), fills the note list and only then names the
// application, so that nothing shows the title before the windows and the list
// exist.
void startUp();

} // namespace app
