#pragma once

#include <string>

namespace app {

// A title of our own for a text that has none that the disk takes:
// "Naamloze notitie (2027-01-01 20.52.37)", the date and time now, without a
// colon, which Windows refuses in a file name.
std::string untitledTitle();

// Where the program ends and nobody can be asked (a signal, the session's
// end), a text that could not be saved as the note `title` goes to a note of
// its own, "<title> (niet opgeslagen <time>)" beside it, else under
// untitledTitle() in the notes folder `folder`: an end never takes a typed
// text away while the disk takes a note anywhere. Returns the title it went
// under; empty where the disk took neither.
std::string keepAside(const std::string &folder, const std::string &title, const std::string &text);

} // namespace app
