#pragma once

namespace forms {

// The busy pointer over every window of the application for as long as it
// lives: made where work on the event thread begins that may take more than a
// moment (a large file read, a text area filled), so that the program does not
// look hung while it handles no events. It is set at once, not after a delay:
// no timer fires while the event thread works, and setting it costs one request
// to the window system per window, nothing beside the work it marks. Its end
// puts back what was shown before, on every way out, exceptions included;
// nested ones stack. A dialog must not open under it, or the dialog shows the
// busy pointer too: restore() ends it early, before a message that follows the
// work.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor() { restore(); }

    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void restore();

private:
    bool shown_ = false;
};

} // namespace forms
