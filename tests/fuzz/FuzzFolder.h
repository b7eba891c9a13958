#pragma once

// The notes folder that a fuzz target works in: real files in a folder of its
// own under the system's temporary folder, made once per process and removed
// at its end. A failed invariant ends the process with the message, which is
// how libFuzzer learns of it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class FuzzFolder {
public:
    FuzzFolder();
    ~FuzzFolder();
    FuzzFolder(const FuzzFolder &) = delete;
    FuzzFolder &operator=(const FuzzFolder &) = delete;

    // The folder that holds the notes folder, and the notes folder as the
    // store takes it (ending in a separator).
    const std::filesystem::path &root() const { return root_; }
    std::string notes() const;

    void putBytes(const std::string &relative, std::string_view bytes) const;
    std::string bytesOf(const std::string &relative) const;
    // Every name under root() with the bytes of its files: shows any change.
    std::map<std::string, std::string> tree() const;
    // Empties the notes folder but for the folders in `keep` (emptied too).
    void clearNotes(const std::vector<std::string> &keep = {}) const;

private:
    std::filesystem::path root_;
};

// The lines that reading the note `title` hands over.
std::vector<std::string> linesOf(const std::string &notes, const std::string &title);

// Ends the process with `what` when `holds` is false.
void require(bool holds, const char *what);

inline std::string_view asText(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}
