#pragma once

#include "store/os/Os.h"

#include <set>
#include <string>
#include <vector>

namespace store::core {

// Walks the notes folder and collects the note titles. Each folder gives its
// own notes first, then the contents of its subfolders one by one, depth
// first; takeTitles() hands them back in the reverse of that order, which is
// the order the list shows.
//
// Every real folder is walked once at most, whichever path leads to it first:
// links that lead back up the tree, or that meet again further down, would
// otherwise make the walk endless or make it grow with every level of links.
class NoteListing {
public:
    explicit NoteListing(const std::string &folder);

    std::vector<std::string> takeTitles();
    // How many folders the walk read, the notes folder included.
    std::size_t foldersWalked() const { return visited_.size(); }

private:
    void visit(const std::string &path, const std::string &titlePrefix);
    void addNotes(const std::vector<const os::FolderEntry *> &entries,
                  const std::string &titlePrefix);

    std::vector<std::string> found_;
    std::set<os::FolderId> visited_;
};

} // namespace store::core
