#pragma once

#include "forms/TForm.h"
#include "ui_unit2.h"

#include <optional>
#include <string>
#include <utility>

// The new-note window: a title and a text, stored as a new note by "Opslaan".
namespace unit2 {

class TForm2 : public forms::TForm, public Ui::TForm2 {
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void FormClose(QObject *Sender, forms::TCloseAction &CloseAction);
    void FormShow(QObject *Sender);

    // Stores the title field's and the text area's text as the note they name,
    // as "Opslaan" does, with its messages: true once saved and told so; false
    // after saying why not (a field left empty, or the write failed, the
    // fields then as typed). The window stays as it is either way.
    bool saveNewNote();

    // A new note being written when the application ends is kept: with both
    // fields filled it is saved as "Opslaan" saves it. With one field only the
    // user is asked whether to end without it; where nobody can be asked it is
    // saved all the same, a text without a title under a title of our own.
    bool canEnd() override;

private:
    // Writes the note Title with the text Note: the write of "Opslaan".
    void writeNote();
    // Saves the draft without a word, and closes the window as "Opslaan" does.
    void keepDraftUnattended(const std::string &title, const std::string &text);

    // The fields as the user let them go when the end asked, until the next
    // showing: an end that follows (the session's, after its question) leaves
    // them be.
    std::optional<std::pair<std::string, std::string>> settled_;
};

extern TForm2 *Form2;

// The title field's and the text area's text as taken at the last "Opslaan".
extern std::string Title;
extern std::string Note;

} // namespace unit2
