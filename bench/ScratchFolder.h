#pragma once

// A folder of a benchmark's own under the system's temporary folder ($TMPDIR),
// made by mkdtemp so that two runs at once never share one, and removed with
// all it holds at the end.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchFolder {
public:
    // `name` only shows what the folder is for: zimrel-bench-<name>-XXXXXX.
    explicit ScratchFolder(const std::string &name)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("zimrel-bench-" + name + "-XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error(
                "mkdtemp", pattern, std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // As the store takes a folder: ending in a separator.
    std::string folder() const { return path_.string() + "/"; }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace bench
