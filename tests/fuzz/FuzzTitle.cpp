// Any title: a save either puts the note inside the notes folder, where the
// listing shows it under that very title (a forward slash read as a
// backslash) and that title reads the text back, or refuses it with code 3
// and changes nothing at all.
#include "FuzzFolder.h"

#include "store/EInOutError.h"
#include "store/NoteStore.h"

#include <algorithm>

namespace {

// A subfolder that titles may lead into, and a hidden one that they may not.
const std::vector<std::string> kFolders = {"Werk", ".verborgen"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzFolder folder;
    static const bool prepared = [] {
        folder.putBytes("buiten.txt", "buiten");
        return true;
    }();
    (void)prepared;
    folder.clearNotes(kFolders);
    const std::string title(asText(data, size));
    const auto before = folder.tree();

    try {
        store::WriteNoteFile(folder.notes(), title, "tekst", store::keepingNothing);
    } catch (const store::EInOutError &error) {
        require(error.code() == 3, "a title refused with another code than 3");
        require(folder.tree() == before, "a refused title changed a file");
        return 0;
    }
    std::string listed = title;
    std::replace(listed.begin(), listed.end(), '/', '\\');
    require(store::ListNoteTitles(folder.notes()).strings() == std::vector<std::string>{listed},
            "a saved note is not listed as its title");
    require(linesOf(folder.notes(), listed) == std::vector<std::string>{"tekst"},
            "the listed title does not read the saved text");
    auto after = folder.tree();
    require(after.erase("buiten.txt") == 1 && after.size() == before.size(),
            "a save changed something beside its note");
    require(folder.bytesOf("buiten.txt") == "buiten", "a save changed a file outside the folder");
    return 0;
}
