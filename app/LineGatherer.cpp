#include "app/LineGatherer.h"

#include "store/NoteStore.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace unit3 {

LineGatherer::LineGatherer(std::uintmax_t fileSize)
{
    // A file of CR LF lines gathers to its own size, and two more bytes when
    // its last line has no line end. A line that ends in LF or CR alone grows
    // by one byte: an eighth more covers lines of eight bytes and longer. No
    // room is taken for a file too large to be read at all.
    if (fileSize > 0 && fileSize <= store::kMaxNoteFileBytes)
        text_.reserve(std::size_t(fileSize + fileSize / 8 + 2));
}

void LineGatherer::add(std::string_view line)
{
    text_.append(line).append("\r\n");
}

std::string LineGatherer::take()
{
    return std::exchange(text_, std::string());
}

std::uintmax_t noteFileSize(const std::string &fileName)
{
    // The name is UTF-8 on every system, also where the narrow encoding is not.
    const std::u8string name(fileName.begin(), fileName.end());
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(name), error);
    return error ? 0 : size;
}

} // namespace unit3
