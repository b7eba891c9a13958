// Reading any bytes: no line holds a line end, every other byte comes out in
// its order, and the lines joined with CR LF read back as the same lines.
#include "FuzzFolder.h"

#include "store/EInOutError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FuzzFolder folder;
    const std::string_view bytes = asText(data, size);
    folder.putBytes("Zimrel/a.txt", bytes);
    const std::vector<std::string> lines = linesOf(folder.notes(), "a");

    std::string text;
    std::string joined;
    for (const std::string &line : lines) {
        require(line.find_first_of("\r\n") == std::string::npos, "a line holds a line end");
        text += line;
        joined += line + "\r\n";
    }
    std::string withoutLineEnds;
    for (char c : bytes) {
        if (c != '\r' && c != '\n')
            withoutLineEnds += c;
    }
    require(text == withoutLineEnds, "the lines are not the file's bytes in order");

    folder.putBytes("Zimrel/a.txt", joined);
    require(linesOf(folder.notes(), "a") == lines,
            "the lines joined with CR LF read back otherwise");
    return 0;
}
