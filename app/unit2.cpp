#include "app/unit2.h"

#include "app/KeptAside.h"
#include "app/Messages.h"
#include "app/unit1.h"
#include "forms/BusyCursor.h"
#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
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
    settled_.reset();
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
    if (!saveNewNote())
        return;
    // On a modal window this only asks for the closing; it happens once we return.
    Close();
    try {
        unit1::Form1->ShowNotes();
    } catch (const store::EInOutError &) {
        // Memory ran out listing the notes: told as any failure of the save.
        forms::ShowMessage(app::messages::newNoteFailed);
    }
}

bool TForm2::saveNewNote()
{
    Title = Edit1->Text();
    Note = Memo1->Text();
    // Blanks or a lone line break count as filled in: only nothing at all is refused.
    if (Title.empty() || Note.empty()) {
        forms::ShowMessage(app::messages::fillInBothFields);
        return false;
    }
    try {
        forms::BusyCursor busy;
        writeNote();
    } catch (const store::EInOutError &) {
        // A failed write leaves both fields as typed, so the user can mend the
        // title and save again. Only the failures of saving are answered here:
        // anything else is a fault of the program and reaches the error report.
        forms::ShowMessage(app::messages::newNoteFailed);
        return false;
    }
    forms::ShowMessage(app::messages::noteSaved);
    return true;
}

void TForm2::writeNote()
{
    // Nothing is asked when the title is taken: the text the new one replaces
    // is kept as a note of its own beside it, where the list shows it, as the
    // note window keeps another program's text.
    store::NoteStamp nothingLoaded;
    store::WriteNoteFile(unit1::Path, Title, Note, nothingLoaded, app::messages::replacedVersion);
}

bool TForm2::canEnd()
{
    const std::pair<std::string, std::string> draft{Edit1->Text(), Memo1->Text()};
    // A closing asked for already (a save's, the close box's) leaves nothing to
    // keep: the note is saved, or the user let it go.
    if (!isVisible() || ModalResult() != forms::mrNone
        || (draft.first.empty() && draft.second.empty()) || settled_ == draft)
        return true;
    if (forms::Application->unattended()) {
        keepDraftUnattended(draft.first, draft.second);
        return true;
    }
    const bool whole = !draft.first.empty() && !draft.second.empty();
    if (whole) {
        Button2Click(this);
        // Only a save asks for the closing.
        if (ModalResult() != forms::mrNone)
            return true;
    }
    // Half a note cannot be saved, and a save that failed (a title the disk
    // refuses, said by its message) must not hold the user for ever: asked,
    // the user may leave the note.
    // Yes lets the text go: Cancel is the answer of a key pressed by habit.
    if (forms::MessageDlg(whole ? app::messages::endWithoutSaving(draft.first)
                                : std::string(app::messages::endWithoutNewNote),
                          forms::mtConfirmation, {forms::mbYes, forms::mbCancel}, forms::mbCancel)
        != forms::mrYes)
        return false;
    settled_ = draft;
    return true;
}

void TForm2::keepDraftUnattended(const std::string &title, const std::string &text)
{
    // A text is worth more than its title: where the title cannot be saved
    // (nor is there one), the text goes under a title of our own, which holds
    // no colon, as Windows refuses them in a file name.
    const std::string ours = app::untitledTitle();
    for (const std::string &candidate : {title, text.empty() ? std::string() : ours}) {
        if (candidate.empty())
            continue;
        Title = candidate;
        Note = text;
        try {
            writeNote();
        } catch (const store::EInOutError &) {
            continue;
        }
        Close();
        unit1::Form1->ShowNotes();
        return;
    }
}

void TForm2::FormClose(QObject *, forms::TCloseAction &)
{
    // Every closing, saved or not, shows the folder as it now is.
    unit1::Form1->ShowNotes();
}

} // namespace unit2
