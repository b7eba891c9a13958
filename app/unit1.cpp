#include "app/unit1.h"

#include "app/Messages.h"
#include "app/NoteTitleItems.h"
#include "app/unit2.h"
#include "app/unit3.h"
#include "app/unit4.h"
#include "forms/BusyCursor.h"
#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "store/NoteStore.h"

#include <memory>

namespace unit1 {

TForm1 *Form1 = nullptr;
std::string Path;
std::string SelectedNote;

TForm1::TForm1(QWidget *parent) : forms::TForm(parent)
{
    setupUi(this);
    Loaded();
    forms::connectGuarded(ListBox1, &forms::TListBox::Click, this, &TForm1::ListBox1Click);
    forms::connectGuarded(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
    forms::connectGuarded(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);
    forms::connectGuarded(MenuItem6, &QAction::triggered, this, &TForm1::MenuItem6Click);
}

void TForm1::ShowNotes()
{
    // A folder of many thousands of notes takes a while to read.
    forms::BusyCursor busy;
    Path = store::GetNotesFolder();
    // Rebuilt in place, the titles shown so far lending their memory to the
    // new ones: the list of a big folder takes no fresh memory.
    if (shownTitles_) {
        shownTitles_->relist(
            [](store::NoteTitles room) { return store::ListNoteTitles(Path, std::move(room)); });
        return;
    }
    shownTitles_ =
        ListBox1->setListItems(std::make_unique<app::NoteTitleItems>(store::ListNoteTitles(Path)));
}

void TForm1::ListBox1Click(QObject *)
{
    // Taken before loadNote, which may first save a changed note and so rebuild this list, losing
    // the selection.
    SelectedNote = ListBox1->selectedText();
    if (!SelectedNote.empty()) {
        unit3::Form3->Show();
        unit3::Form3->loadNote();
    }
    // Clears only the list's selection: SelectedNote keeps the title after the click.
    ListBox1->SetItemIndex(-1);
}

void TForm1::MenuItem2Click(QObject *)
{
    if (forms::MessageDlg(app::messages::exitQuestion, forms::mtConfirmation,
                          {forms::mbYes, forms::mbCancel})
        == forms::mrYes)
        forms::Application->Terminate();
}

void TForm1::MenuItem4Click(QObject *)
{
    // The new-note window rebuilds the list itself, so its result does not matter.
    unit2::Form2->ShowModal();
}

void TForm1::MenuItem6Click(QObject *)
{
    unit4::Form4->ShowModal();
}

} // namespace unit1
