#pragma once

#include "forms/TForm.h"
#include "ui_unit1.h"

#include <QPointer>

#include <string>

namespace app {
class NoteTitleItems;
}

// The main window: the note list and the application's menu bar.
namespace unit1 {

class TForm1 : public forms::TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // Rebuilds the note list from the notes folder (and sets Path anew).
    // Afterwards nothing is selected; no click event is raised.
    void ShowNotes();

    void ListBox1Click(QObject *Sender);
    void MenuItem2Click(QObject *Sender);
    void MenuItem4Click(QObject *Sender);
    void MenuItem6Click(QObject *Sender);

private:
    // The titles the list shows, which ShowNotes lists anew in place; none
    // before the first ShowNotes, or once the list holds other items.
    QPointer<app::NoteTitleItems> shownTitles_;
};

extern TForm1 *Form1;

// The notes folder, ending in a separator; set by every ShowNotes.
extern std::string Path;
// The title the last click in the list found selected, or empty.
extern std::string SelectedNote;

} // namespace unit1
