#include "app/unit2.h"

#include "app/Messages.h"
#include "app/unit1.h"
#include "forms/BusyCursor.h"
#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "store/EInOutError.h"
#include "store/NoteStore.h"

#include <functional>

namespace unit2 {

TForm2 *Form2 = nullptr;
std::string Title;
std::string Note;

TForm2::TForm2(QWidget *parent) : forms::TForm(parent)
{
    setupUi(this);
    Loaded();
    // The text area comes first in the tab order, but the focus chain is a circle
    // that Qt enters at the first control made, which is a button here.
    Memo1->setFocus();
    OnShow = std::bind_front(&TForm2::FormShow, this);
    OnClose = std::bind_front(&TForm2::FormClose, this);
    forms::connectGuarded(Button1, &forms::TButton::clicked, this, &TForm2::Button1Click);
    forms::connectGuarded(Button2, &forms::TButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::FormShow(QObject *)
{
    // Every new note starts blank, whatever the last one left behind (and the
    // layout's own placeholder text never shows).
    Edit1->SetText("");
    Memo1->SetText("");
}

void TForm2::Button1Click(QObject *)
{
    if (forms::MessageDlg(app::messages::discardNewNote, forms::mtConfirmation,
                          {forms::mbYes, forms::mbCancel})
        == forms::mrYes)
        Close();
}

void TForm2::Button2Click(QObject *)
{
    Title = Edit1->Text();
    Note = Memo1->Text();
    // Blanks or a lone line break count as filled in: only nothing at all is refused.
    if (Title.empty() || Note.empty()) {
        forms::ShowMessage(app::messages::fillInBothFields);
        return;
    }
    try {
        forms::BusyCursor busy;
        store::WriteNoteFile(unit1::Path, Title, Note, store::keepingNothing);
        busy.restore();
        forms::ShowMessage(app::messages::noteSaved);
        // On a modal window this only asks for the closing; it happens once we return.
        Close();
        unit1::Form1->ShowNotes();
    } catch (const store::EInOutError &) {
        // A failed write leaves both fields as typed, so the user can mend the
        // title and save again. Only the failures of saving are answered here:
        // anything else is a fault of the program and reaches the error report.
        forms::ShowMessage(app::messages::newNoteFailed);
    }
}

void TForm2::FormClose(QObject *, forms::TCloseAction &)
{
    // Every closing, saved or not, shows the folder as it now is.
    unit1::Form1->ShowNotes();
}

} // namespace unit2
