#pragma once

#include "forms/TForm.h"
#include "ui_unit2.h"

#include <string>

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
};

extern TForm2 *Form2;

// The title field's and the text area's text as taken at the last "Opslaan".
extern std::string Title;
extern std::string Note;

} // namespace unit2
