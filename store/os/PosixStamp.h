/*
 * Builds a FileStamp from a stat result, with both times as nanoseconds since the epoch.
 */
#pragma once

#include "store/os/Os.h"

#include <sys/stat.h>

namespace store::os {

inline std::int64_t nanosecondsOf(const struct timespec &time)
{
    // Widened before multiplying, so that a 32-bit time_t cannot overflow.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

inline FileStamp stampOf(const struct stat &info)
{
    return FileStamp{
        FileId{static_cast<std::uint64_t>(info.st_dev), 0, static_cast<std::uint64_t>(info.st_ino)},
        static_cast<std::uint64_t>(info.st_size), nanosecondsOf(info.st_mtim),
        nanosecondsOf(info.st_ctim)};
}

} // namespace store::os
