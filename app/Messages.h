#pragma once

#include <string>
#include <string_view>

// Every text the windows show the user in a message or a question, each once.
namespace app::messages {

// The main window's Bestand > Afsluiten.
inline constexpr char exitQuestion[] = "Weet u zeker dat u Zimrel wilt afsluiten?";

// A note written, new or changed.
inline constexpr char noteSaved[] = "De notitie is opgeslagen!";

// The new-note window.
inline constexpr char fillInBothFields[] = "Vul a.u.b. iets in bij de invoervelden.";
inline constexpr char newNoteFailed[] =
    "Er is iets misgegaan bij het maken van de notitie. Controleer of de naam geen "
    "ongeldige tekens bevat en probeer het opnieuw";
inline constexpr char discardNewNote[] = "Weet u zeker dat u deze notitie wilt verwijderen?";
// The word in the title of a note that keeps the text a new note replaced
// when it was saved under a title in use: "Plan (vervangen 2026-12-15 18.30.05)".
inline constexpr char replacedVersion[] = "vervangen";
// Asked when the application ends while a new note has a title or a text only.
inline constexpr char endWithoutNewNote[] =
    "De nieuwe notitie heeft nog geen titel of geen tekst en is niet opgeslagen. Wilt u Zimrel "
    "toch afsluiten? De nieuwe notitie gaat dan verloren.";
// The title of a new note without one that an end kept without asking, with
// the date and time: "Naamloze notitie (2027-01-01 20.52.37)".
inline constexpr char untitledNote[] = "Naamloze notitie";
// The word in the title of a note that keeps a changed text which could not be
// saved when the program ended with nobody to ask: "Plan (niet opgeslagen
// 2027-01-01 20.52.37)".
inline constexpr char unsavedVersion[] = "niet opgeslagen";

// The note window.
inline constexpr char saveFailed[] =
    "Er is iets misgegaan bij het opslaan van de notitie. Probeer het opnieuw";
// Asked after a save on close or at the end failed (a read-only disk, say):
// the user may leave the text, knowing it is lost, rather than be held.
inline constexpr char closeWithoutSaving[] =
    "De notitie kon niet worden opgeslagen. Wilt u het venster toch sluiten? Uw wijzigingen "
    "gaan dan verloren.";
// The note is named: the question may come long after the note was changed,
// when the window it stands in is hidden behind others.
inline std::string endWithoutSaving(std::string_view title)
{
    return "De notitie \"" + std::string(title)
           + "\" kon niet worden opgeslagen. Wilt u Zimrel toch afsluiten? Uw wijzigingen gaan "
             "dan verloren.";
}
// The word in the title of a note that keeps what another program wrote into
// a note while its window was open: "Plan (conflict 2026-12-15 18.30.05)".
inline constexpr char otherVersion[] = "conflict";
inline constexpr char deleteNote[] =
    "Weet u zeker dat u deze notitie wilt verwijderen? Dit kan niet ongedaan worden gemaakt.";

} // namespace app::messages
