#pragma once

#include "store/NoteTitles.h"
#include "store/os/Os.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace store::core {

// Walks the notes folder and collects the note titles. Each folder gives its
// own notes first, then the contents of its subfolders one by one, depth
// first; takeTitles() hands them back in the reverse of that order, which is
// the order the list shows.
//
// Every real folder is walked once at most, under the first path to it that a
// title can take; a folder that no title leads into is not entered. Links that
// lead back up the tree, or that meet again further down, would otherwise make
// the walk endless or make it grow with every level of links.
class NoteListing {
public:
    explicit NoteListing(const std::string &folder);

    NoteTitles takeTitles();
    // How many folders the walk read, the notes folder included.
    std::size_t foldersWalked() const { return visited_.size(); }

private:
    void visit(const std::string &path, const std::string &titlePrefix);
    void addNotes(const os::FolderEntries &entries, const std::vector<std::size_t> &sorted,
                  const std::string &titlePrefix);

    // Room in front for `titles` more titles of `bytes` together.
    void makeRoom(std::size_t titles, std::size_t bytes);
    // Needs the room made first.
    void addTitle(std::string_view folders, std::string_view name);

    // The titles packed from the back of found_ to its front, each new one
    // before the ones found earlier: the list shows them in the reverse of the
    // order the walk finds them. The last foundUsed_ bytes of found_ hold them;
    // for each title in the walk's order, how many bytes were used once it
    // was added.
    std::string found_;
    std::size_t foundUsed_ = 0;
    std::vector<std::size_t> usedAfter_;
    std::set<os::FolderId> visited_;
};

} // namespace store::core
