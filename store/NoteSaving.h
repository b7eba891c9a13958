#pragma once

#include "store/os/Os.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The save and the delete of a note file, written once for every platform
// above the calls of os/Files.h; docs/saving.md gives every step, and the
// code cites them.
namespace store {

namespace os {
class NoteFolder;
}

// What a read of a note found, for the save or the delete that follows it to
// tell the loaded version from another program's.
struct LoadedVersion {
    bool known = false; // a version was read or written
    bool link = false;  // the note's name was a symbolic link then
    os::FileStamp stamp;
    std::uint64_t digest = 0; // core::ByteDigest of its bytes
    // The bytes the save at hand writes (saveNote sets them; a delete writes
    // none): a file met that holds just these, or no bytes at all, loses
    // nothing when it goes, whoever wrote it, and is never kept.
    struct Written {
        bool known = false;
        std::uint64_t size = 0;
        std::uint64_t digest = 0;
    } written;
    // The folder the loaded file lay in, a link on the way followed: a
    // folder of the title that is a link at the save must still lead there.
    os::FileId folder;
};

// Where another program's version met by a save or a delete is kept: the
// title "<title> (<label> <time>)" and " 2", " 3" ... before the bracket from
// the second try on (keptTitle), in the notes folder `folder`.
struct KeptNaming {
    std::string title;
    std::string label;
    std::string time;
    std::string folder;
    // The folder of the title, where saveNote has the note's file lie in
    // another (a note saved through its link): kept versions are copied
    // into it, so that the title returned opens them. Null: they are made
    // beside the note's file.
    const os::NoteFolder *listedIn = nullptr;
};

// The title of the version kept at try `attempt`, the title's last name
// shortened where the file name would not fit, or where the kept note's path
// would pass the platform's bound on a note's path (so that it is listed).
std::string keptTitle(const KeptNaming &naming, int attempt);

// What a save did, also where it then failed.
struct SaveOutcome {
    // The try of keptTitle under which another program's version was kept;
    // 0 where none was.
    int kept = 0;
    // The new text stands at the note's name (its stamp in `written`), even
    // where a later step failed.
    bool newTextStands = false;
    os::FileStamp written;
    // The folder it stands in (LoadedVersion::folder).
    os::FileId folder;
};

// Makes the note file at `path` hold exactly the concatenation of `parts`.
// `loaded` null: over whatever is there, nothing compared or kept, a link
// followed. Throws EInOutError; `outcome` says what stands then.
void saveNote(const std::string &path, std::span<const std::string_view> parts,
              const LoadedVersion *loaded, const KeptNaming &naming, SaveOutcome &outcome);

// Deletes the note file at `path`, keeping another program's version met
// there. Returns the try kept, 0 where nothing was. Never throws: a note that
// cannot go stays.
int deleteNote(const std::string &path, const LoadedVersion &loaded,
               const KeptNaming &naming) noexcept;

} // namespace store
