#pragma once

#include "store/NoteTitles.h"
#include "store/core/NoteListing.h"
#include "store/os/Os.h"

#include <set>
#include <string>

namespace store {

// Walks the notes folder and lists its notes (core::NoteListing says which,
// and in what order).
//
// Every real folder is walked once at most, under the first path to it that a
// title can take; a folder that no title leads into is not entered. Links that
// lead back up the tree, or that meet again further down, would otherwise make
// the walk endless or make it grow with every level of links.
class FolderWalk {
public:
    explicit FolderWalk(const std::string &folder);

    NoteTitles takeTitles();
    // How many folders the walk read, the notes folder included.
    std::size_t foldersWalked() const { return visited_.size(); }

private:
    void visit(const std::string &path, const std::string &titlePrefix);

    core::NoteListing listing_{os::kNameRules, os::preferLargePages};
    std::set<os::FolderId> visited_;
};

} // namespace store
