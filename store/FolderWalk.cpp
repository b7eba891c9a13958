#include "store/FolderWalk.h"

#include <string_view>
#include <vector>

namespace store {

FolderWalk::FolderWalk(const std::string &folder, NoteTitles room) : room_(FolderWalk::room())
{
    room_.listing.startOver(std::move(room.bytes), std::move(room.ends));
    visit(folder, {}, 0);
    // Taken at once: the room is free for the next walk, whenever that is.
    room_.listing.takeTitles(titles_.bytes, titles_.ends);
}

FolderWalk::Room &FolderWalk::room()
{
    thread_local Room room;
    return room;
}

void FolderWalk::visit(const std::string &path, const std::string &titlePrefix, std::size_t depth)
{
    // Not even read: counted as walked, a folder that a link leads to would
    // never be listed under the path that does lead into it.
    if (!room_.listing.entersFolder(titlePrefix))
        return;
    if (room_.levels.size() == depth)
        room_.levels.push_back(std::make_unique<os::FolderEntries>());
    os::FolderEntries &entries = *room_.levels[depth];
    os::FileId id;
    if (!os::listFolder(path, id, entries))
        return;
    if (!visited_.insert(id).second)
        return;
    for (const std::size_t index : room_.listing.addFolder(entries, titlePrefix)) {
        const std::string_view name = entries.name(index);
        visit(path + std::string(name) + os::kSeparator, titlePrefix + std::string(name) + '\\',
              depth + 1);
    }
}

} // namespace store
