#pragma once

#include "store/NoteTitles.h"
#include "store/core/NoteListing.h"
#include "store/os/Os.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace store {

// Walks the notes folder and lists its notes (core::NoteListing says which,
// and in what order).
//
// Every real folder is walked once at most, under the first path to it that a
// title can take; a folder that no title leads into is not entered. Links that
// lead back up the tree, or that meet again further down, would otherwise make
// the walk endless or make it grow with every level of links.
//
// A big folder takes tens of megabytes to read: the buffers of one walk are
// kept, one set per thread, for the next, so that listing the same folder
// again takes no fresh memory, and `room` (the titles of an earlier listing,
// no longer needed) lends its memory to the titles found.
class FolderWalk {
public:
    explicit FolderWalk(const std::string &folder, NoteTitles room = {});

    NoteTitles takeTitles() { return std::move(titles_); }
    // How many folders the walk read, the notes folder included.
    std::size_t foldersWalked() const { return visited_.size(); }

private:
    // What one walk leaves to the next on the same thread.
    struct ReusedBuffers {
        core::NoteListing listing{os::kNameRules, os::preferLargePages};
        // The entries of the folders being read, by depth below the notes
        // folder: a folder's entries are read again while its subfolders are
        // walked.
        std::vector<std::unique_ptr<os::FolderEntries>> levels;
    };
    static ReusedBuffers &reusedBuffers();

    void visit(const std::string &path, const std::string &titlePrefix, std::size_t depth);

    ReusedBuffers &buffers_;
    std::set<os::FileId> visited_;
    NoteTitles titles_;
};

} // namespace store
