#include "store/FolderWalk.h"

#include <string_view>
#include <vector>

namespace store {

FolderWalk::FolderWalk(const std::string &folder, NoteTitles room) : buffers_(reusedBuffers())
{
    buffers_.listing.startOver(std::move(room.bytes), std::move(room.ends));
    visit(folder, {}, 0);
    // Taken at once: the buffers are free for the next walk, whenever that is.
    buffers_.listing.takeTitles(titles_.bytes, titles_.ends);
}

FolderWalk::ReusedBuffers &FolderWalk::reusedBuffers()
{
    thread_local ReusedBuffers buffers;
    return buffers;
}

void FolderWalk::visit(const std::string &path, const std::string &titlePrefix, std::size_t depth)
{
    // Not even read: counted as walked, a folder that a link leads to would
    // never be listed under the path that does lead into it.
    if (!buffers_.listing.entersFolder(titlePrefix))
        return;
    if (buffers_.levels.size() == depth)
        buffers_.levels.push_back(std::make_unique<os::FolderEntries>());
    os::FolderEntries &entries = *buffers_.levels[depth];
    os::FileId id;
    if (!os::listFolder(path, id, entries))
        return;
    if (!visited_.insert(id).second)
        return;
    for (const std::size_t index : buffers_.listing.addFolder(entries, titlePrefix, path)) {
        const std::string_view name = entries.name(index);
        visit(path + std::string(name) + os::kSeparator, titlePrefix + std::string(name) + '\\',
              depth + 1);
    }
}

} // namespace store
