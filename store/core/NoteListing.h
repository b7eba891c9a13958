#pragma once

#include "store/core/FastListing.h"
#include "store/core/FolderEntries.h"
#include "store/core/LargeBuffers.h"
#include "store/core/NameRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace store::core {

// Collects the note titles of the folders of a walk, handed over one by one:
// each folder gives its own notes first, then the contents of its subfolders
// one by one, depth first. takeTitles() hands them back in the reverse of that
// order, which is the order the list shows. Which entries are notes, under
// what title, and which subfolders the walk enters, in what order, are its
// rules; reading the folders is the walker's.
class NoteListing {
public:
    // `hint` is told of every large buffer before it is first written.
    NoteListing(const NameRules &rules, PageHint hint) : rules_(rules), hint_(hint), sort_(hint) {}

    // Whether the walk enters a folder whose titles start with `titlePrefix`
    // (folder names each followed by a backslash): not one that no title can
    // lead into (a drive's name at the start).
    bool entersFolder(std::string_view titlePrefix) const;

    // Adds the notes of one folder, read as `entries`, whose titles start with
    // `titlePrefix` and whose files lie in `path` (the folder's path, ending in
    // a separator); returns the subfolders to walk next, as indexes into
    // `entries`, in order. A note is listed only where its title opens it: the
    // name rules hold for it, and its path fits their bound.
    std::vector<std::size_t> addFolder(const FolderEntries &entries, const std::string &titlePrefix,
                                       std::string_view path);

    // The titles' bytes one after another in `bytes`, and in `ends` where each
    // ends, in list order; the listing is empty afterwards.
    void takeTitles(std::string &bytes, std::vector<std::size_t> &ends);

    // Drops whatever a walk that did not end left, and takes the memory of
    // `bytes` and `ends` (an earlier listing's, no longer needed) as room for
    // the titles to come.
    void startOver(std::string bytes, std::vector<std::size_t> ends);

private:
    // What an entry of a folder is to the listing.
    enum class Kind : std::uint8_t {
        Note,
        // A note whose extension differs from ".txt" in letter case alone.
        CaseVariant,
        Subfolder,
        // A case variant after the first of its stem: not listed, its title
        // opens the first.
        LaterCaseVariant,
    };

    // The entries of one folder that are notes or subfolders to enter, into
    // picked_, each with its kind in kinds_.
    void pickEntries(const FolderEntries &entries, const std::string &titlePrefix,
                     std::string_view path);
    void addNotes(const FolderEntries &entries, const std::string &titlePrefix);

    // Room in front for `titles` more titles of `bytes` together.
    void makeRoom(std::size_t titles, std::size_t bytes);
    // Needs the room made first.
    void addTitle(std::string_view folders, std::string_view name);

    NameRules rules_;
    PageHint hint_;
    // The titles packed from the back of found_ to its front, each new one
    // before the ones found earlier: the list shows them in the reverse of the
    // order the walk finds them. The last foundUsed_ bytes of found_ hold them;
    // for each title in the walk's order, how many bytes were used once it
    // was added.
    std::string found_;
    std::size_t foundUsed_ = 0;
    std::vector<std::size_t> usedAfter_;
    // Kept from folder to folder and from walk to walk, so that their room is
    // made once. picked_ holds indexes into the folder's entries; kinds_ the
    // kind of each entry picked, by its index.
    std::vector<std::uint32_t> picked_;
    std::vector<Kind> kinds_;
    FastListingSort sort_;
};

} // namespace store::core
