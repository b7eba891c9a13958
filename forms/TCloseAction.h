#pragma once

namespace forms {

// What happens to a window once its close handler has run.
enum TCloseAction {
    caNone = 0, // the window stays open and unchanged
    caHide = 1, // hidden; the default of every window but the main window
    caFree = 2, // released; for the main window the application ends (its default)
};

} // namespace forms
