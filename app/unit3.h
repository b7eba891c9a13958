#pragma once

#include "forms/TForm.h"
#include "store/NoteStore.h"
#include "ui_unit3.h"

#include <string>

// The note window: one note to read, change or delete. A changed text is saved
// when the window closes, before another note replaces it, and before the
// application ends.
namespace unit3 {

class TForm3 : public forms::TForm, public Ui::TForm3 {
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    void Button1Click(QObject *Sender);
    void FormClose(QObject *Sender, forms::TCloseAction &CloseAction);

    // Shows the note SelectedNote of the notes folder Path. A changed text the
    // window holds is saved first; when that fails, nothing else happens. Throws
    // EInOutError when the note cannot be read: the text area then holds the
    // lines read so far, read-only, and nothing writes that note's file.
    void loadNote();

    // Saves a changed text first; false when that failed.
    bool canEnd() override;

private:
    // Writes a changed text back, with the message that says so and the note
    // list rebuilt; on failure says so and answers false. No text to keep (none
    // loaded, or the note deleted) and no change both answer true. What it
    // wrote becomes the loaded file, for a window that goes on holding the note.
    bool saveChanges();
    // After a failed save: asks `question`, whether to leave the text unsaved.
    bool letsTextGo(const std::string &question);
    void holdNote(bool holds);

    // The note's file as it was loaded: what another program wrote into it
    // since is kept as a note of its own before the file is written over or
    // deleted.
    store::NoteStamp loaded_;

    // True from a successful load until the window lets the note go (closed,
    // deleted): only then is the text area's text the note's text.
    bool holdsNote_ = false;
};

extern TForm3 *Form3;

// The note shown: its title, its file and the text as it stood after loading.
extern std::string Title;
extern std::string FileName;
extern std::string Note;

} // namespace unit3
