#pragma once

// What one store operation asked of the file system, as the persistence model
// (Model.h) takes it: the tree it started from and the operations on it in the
// order the system calls ran. Recorder.h makes one.
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace crash {

// A file or folder of the recorded tree, by the model's own number (the
// system's inode numbers can come back for a new file within one operation).
struct Inode {
    bool folder = false;
    // Owner and mode as the operation left them: the model explores the bytes
    // and the names, not the access (tests/store/FaultTest.cpp keeps to that).
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string bytes; // a file's bytes when the recording began (durable)
};

struct Op {
    enum Kind {
        Link,     // `name` in folder `dir` now names `inode` (creat, mkdir, link)
        Unlink,   // `name` in folder `dir`, naming `inode`, is gone
        Rename,   // `name` in `dir` becomes `name2` in `dir2`, at once
        Exchange, // `name` in `dir` (naming `inode`) and `name2` in `dir2`
                  // (naming `inode2`) swap their files, at once
        Data,     // `bytes` at `offset` of file `inode`, at most one 4 KiB piece
        Size,     // file `inode` is `offset` bytes long
        Flush,    // fsync of `inode`: its data and size, or a folder's names
        FlushAll, // syncfs or sync
    };
    Kind kind = Link;
    int dir = -1;
    std::string name;
    int dir2 = -1;
    std::string name2;
    int inode = -1;
    int inode2 = -1;
    std::uint64_t offset = 0;
    std::string bytes;
    std::string call; // the system call it came from, for the report
};

struct Trace {
    std::vector<Inode> inodes;
    int root = -1;                                   // the folder the recording watched
    std::map<int, std::map<std::string, int>> names; // each folder's names when it began
    std::map<int, std::uint64_t> sizes;              // each file's size when it began
    std::vector<Op> ops;
    // After how many operations each store call of the workload returned;
    // the last is ops.size().
    std::vector<std::size_t> returns;
};

} // namespace crash
