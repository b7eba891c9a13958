#include "app/unit3.h"

#include "app/KeptAside.h"
#include "app/Messages.h"
#include "app/unit1.h"
#include "forms/BusyCursor.h"
#include "forms/Dialogs.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "store/EInOutError.h"
#include "store/NoteStore.h"

#include <string>
#include <utility>

namespace unit3 {

TForm3 *Form3 = nullptr;
std::string Title;
std::string FileName;
std::string Note;

TForm3::TForm3(QWidget *parent) : forms::TForm(parent)
{
    setupUi(this);
    Loaded();
    // The text area comes first in the tab order, but the focus chain is a circle
    // that Qt enters at the first control made, which is the button here: the
    // first keystroke after picking a note would press "Verwijderen".
    Memo1->setFocus();
    forms::connectGuarded(Button1, &forms::TButton::clicked, this, &TForm3::Button1Click);
    OnClose = [this](QObject *Sender, forms::TCloseAction &CloseAction) {
        FormClose(Sender, CloseAction);
    };
}

void TForm3::holdNote(bool holds)
{
    holdsNote_ = holds;
    // A text that can never be saved must not take typing that would be lost,
    // and the title shown may belong to another note than the one that failed.
    Memo1->setReadOnly(!holds);
    Button1->setEnabled(holds);
}

void TForm3::loadNote()
{
    if (!saveChanges())
        return;
    // A heavy note takes seconds to read and to give to the text area.
    forms::BusyCursor busy;
    Title = unit1::SelectedNote;
    FileName = store::NoteFileName(unit1::Path, Title);
    holdNote(false);
    Memo1->SetText({});

    // The text goes into the text area once: setting it anew for every line
    // would take minutes for a note of many megabytes.
    std::string text;
    try {
        store::ReadNoteFile(unit1::Path, Title, text, loaded_);
    } catch (const store::EInOutError &error) {
        // A note too large to open shows none of its lines: the lines read
        // before it was refused could alone take the text area as long as the
        // largest note it opens. The text area stays empty and read-only, as
        // for a file too large to read at all.
        if (error.code() != int(store::IoError::NotEnoughMemory))
            Memo1->SetText(text);
        throw;
    }
    Memo1->SetText(text);

    setCaption(Title);
    Label1->setCaption(Title);
    // As the text area gives it back, so that an untouched text compares equal
    // even where the text area keeps the file's bytes in a form of its own
    // (bytes that are not UTF-8, say). Reading back a text of many megabytes
    // costs almost half as much as setting it, so only those texts are read back.
    Note = forms::TMemo::givesBackAsSet(text) ? std::move(text) : Memo1->Text();
    Memo1->document()->setModified(false);
    holdNote(true);
}

bool TForm3::saveChanges()
{
    if (!holdsNote_ || !Memo1->document()->isModified())
        return true;
    // Reading a heavy text back and writing it take a while; the messages that
    // follow show the usual pointer.
    forms::BusyCursor busy;
    const std::string NoteNew = Memo1->Text();
    if (NoteNew == Note)
        return true;
    try {
        // Nothing is asked: what another program wrote meanwhile is kept
        // beside the note, and the list rebuilt below shows it.
        store::WriteNoteFile(unit1::Path, Title, NoteNew, loaded_, app::messages::otherVersion);
        Note = NoteNew;
        busy.restore();
        forms::ShowMessage(app::messages::noteSaved);
        unit1::Form1->ShowNotes();
    } catch (const store::EInOutError &) {
        // Only the failures of saving are answered here: anything else is a
        // fault of the program and reaches the error report.
        busy.restore();
        forms::ShowMessage(app::messages::saveFailed);
        return false;
    }
    return true;
}

void TForm3::FormClose(QObject *, forms::TCloseAction &CloseAction)
{
    // A failed save keeps the window open with the text, so the user can try
    // again or copy it away, unless the user chooses to let the text go.
    if (!saveChanges() && !letsTextGo(app::messages::closeWithoutSaving)) {
        CloseAction = forms::caNone;
        return;
    }
    holdNote(false);
}

bool TForm3::canEnd()
{
    // Another window may still refuse the ending: this one then goes on.
    if (saveChanges())
        return true;
    // Where nobody can be asked (a signal, the session's end) the program ends
    // whatever this window answers: the text goes to a note of its own.
    if (forms::Application->unattended()) {
        app::keepAside(unit1::Path, Title, Memo1->Text());
        holdNote(false);
        return true;
    }
    if (!letsTextGo(app::messages::endWithoutSaving(Title)))
        return false;
    holdNote(false);
    return true;
}

bool TForm3::letsTextGo(const std::string &question)
{
    // A save that fails for good (a disk that has turned read-only) must not
    // hold the user for ever: asked, the user may leave the text, and is told
    // that it is lost. Enter keeps it: a user who presses Enter to be rid of
    // the failure's message must not lose the text with the next one.
    return forms::MessageDlg(question, forms::mtConfirmation, {forms::mbYes, forms::mbCancel},
                             forms::mbCancel)
           == forms::mrYes;
}

void TForm3::Button1Click(QObject *)
{
    if (forms::MessageDlg(app::messages::deleteNote, forms::mtInformation,
                          {forms::mbYes, forms::mbCancel})
        != forms::mrYes)
        return;
    // What another program wrote meanwhile stays as a note of its own; where
    // it cannot be kept, the note stays too, as after any failed deletion.
    store::DeleteNoteFile(unit1::Path, Title, loaded_, app::messages::otherVersion);
    // The text goes with the note: the closing that follows saves nothing.
    holdNote(false);
    Close();
    unit1::Form1->ShowNotes();
}

} // namespace unit3
