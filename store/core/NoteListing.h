#pragma once

#include "store/os/Os.h"

#include <string>
#include <vector>

namespace store::core {

// Walks the notes folder and collects the note titles. Each folder gives its
// own notes first, then the contents of its subfolders one by one, depth
// first; titles() hands them back in the reverse of that order, which is the
// order the list shows.
class NoteListing {
public:
    explicit NoteListing(const std::string &folder);

    std::vector<std::string> titles() const;

private:
    void visit(const std::string &path, const std::string &titlePrefix);
    void addNotes(const std::vector<os::FolderEntry> &entries, const std::string &titlePrefix);

    std::vector<std::string> found_;
    // The folders on the way down from the notes folder: a link leading back
    // to one of them would make the walk endless.
    std::vector<os::FolderId> ancestors_;
};

} // namespace store::core
