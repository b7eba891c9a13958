/*
 * Gives the fuzz targets raw access to real files, so that they can check the store's work without
 * going through it. The constructor fixes root_ and the other methods build their paths from it.
 * Relative names start at root_, not at the notes folder: the note "a" is "Zimrel/a.txt".
 * Comparing two results of tree() shows whether a call changed anything.
 */
#include "FuzzFolder.h"

#include "store/NoteReading.h"
#include "store/NoteStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

FuzzFolder::FuzzFolder()
    : root_(fs::temp_directory_path() / ("zimrel-fuzz-" + std::to_string(::getpid())))
{
    // Process numbers are reused, so a folder left by an earlier run may bear this name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Zimrel");
}

FuzzFolder::~FuzzFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string FuzzFolder::notes() const
{
    return (root_ / "Zimrel").string() + '/';
}

void FuzzFolder::putBytes(const std::string &relative, std::string_view bytes) const
{
    // The stream is a temporary, closed at the end of this statement, so the bytes can be read
    // back at once.
    std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FuzzFolder::bytesOf(const std::string &relative) const
{
    std::ifstream file(root_ / relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::map<std::string, std::string> FuzzFolder::tree() const
{
    std::map<std::string, std::string> names;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root_)) {
        const std::string name = entry.path().lexically_relative(root_).string();
        names[name] = entry.is_regular_file() ? bytesOf(name) : std::string("(folder)");
    }
    return names;
}

void FuzzFolder::clearNotes(const std::vector<std::string> &keep) const
{
    for (const fs::directory_entry &entry : fs::directory_iterator(root_ / "Zimrel"))
        fs::remove_all(entry.path());
    for (const std::string &folder : keep)
        fs::create_directories(root_ / "Zimrel" / folder);
}

std::vector<std::string> linesOf(const std::string &notes, const std::string &title)
{
    std::vector<std::string> lines;
    store::ReadNoteLines(notes, title,
                         [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
