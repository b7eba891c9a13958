// Write then read: the file holds the text and one CR LF (none when the text
// ends in CR LF already), reading it gives the lines the reading rules give,
// and saving the loaded text again changes nothing.
#include "FuzzFolder.h"

#include "store/NoteStore.h"

namespace {

// The reading rules, written out plainly: a line ends at CR LF, a lone CR or
// a lone LF, a last line without an end is a line, every other byte is text.
std::string loadedTextOf(std::string_view bytes)
{
    std::string text;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        text += line + "\r\n";
        line.clear();
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        text += line + "\r\n";
    return text;
}

std::string loaded(const std::string &notes)
{
    std::string text;
    for (const std::string &line : linesOf(notes, "a"))
        text += line + "\r\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzFolder folder;
    const std::string text(asText(data, size));
    store::WriteNoteFile(folder.notes(), "a", text, store::keepingNothing);
    const std::string bytes = folder.bytesOf("Zimrel/a.txt");
    require(bytes == (text.ends_with("\r\n") ? text : text + "\r\n"),
            "the file is not the text with one final CR LF");

    const std::string first = loaded(folder.notes());
    require(first == loadedTextOf(bytes), "the loaded text breaks the reading rules");
    store::WriteNoteFile(folder.notes(), "a", first, store::keepingNothing);
    require(folder.bytesOf("Zimrel/a.txt") == first, "saving the loaded text changed it");
    require(loaded(folder.notes()) == first, "the loaded text did not survive a save");
    return 0;
}
