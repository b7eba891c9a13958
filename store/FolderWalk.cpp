#include "store/FolderWalk.h"

#include <string_view>
#include <vector>

namespace store {

FolderWalk::FolderWalk(const std::string &folder)
{
    visit(folder, {});
}

NoteTitles FolderWalk::takeTitles()
{
    NoteTitles titles;
    listing_.takeTitles(titles.bytes, titles.ends);
    return titles;
}

void FolderWalk::visit(const std::string &path, const std::string &titlePrefix)
{
    // Not even read: counted as walked, a folder that a link leads to would
    // never be listed under the path that does lead into it.
    if (!listing_.entersFolder(titlePrefix))
        return;
    os::FolderId id;
    os::FolderEntries entries;
    if (!os::listFolder(path, id, entries))
        return;
    if (!visited_.insert(id).second)
        return;
    for (const std::size_t index : listing_.addFolder(entries, titlePrefix)) {
        const std::string_view name = entries.name(index);
        visit(path + std::string(name) + os::kSeparator, titlePrefix + std::string(name) + '\\');
    }
}

} // namespace store
