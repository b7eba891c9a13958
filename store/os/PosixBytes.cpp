/*
 * Moves whole files through bare descriptors with pread and pwrite at offsets counted here, so a
 * descriptor's own file position is neither used nor moved. Both writers go through writeAll,
 * which finishes one run of bytes at a given offset or throws. Nothing here truncates: a target
 * that was longer keeps its old tail, and after an exception it keeps what was already written.
 */
#include "store/os/PosixBytes.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace store::os {

namespace {

void writeAll(int fd, std::string_view bytes, off_t at, const std::string &errorPath)
{
    // One pwrite may take less than asked: of 10 bytes at offset 0 with 4 written, the next turn
    // writes 6 at offset 4.
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throwForErrno(errno, errorPath);
        if (written == 0)
            throw EInOutError(IoError::DiskFull);
        bytes.remove_prefix(static_cast<std::size_t>(written));
        at += written;
    }
}

} // namespace

off_t writeParts(int fd, std::span<const std::string_view> parts, const std::string &errorPath)
{
    off_t at = 0;
    for (std::string_view part : parts) {
        writeAll(fd, part, at, errorPath);
        at += static_cast<off_t>(part.size());
    }
    return at;
}

off_t copyBytes(int from, int to, const std::string &errorPath)
{
    std::vector<char> buffer(kReadBlock);
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, errorPath);
        // Only a read of zero bytes means the end; a short block just moves the offset.
        if (got == 0)
            return at;
        writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), at, errorPath);
        at += got;
    }
}

void readAll(int fd, const Guard::BlockSink &sink, const std::string &errorPath)
{
    std::vector<char> buffer(kReadBlock);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throwForErrno(errno, errorPath);
        if (got == 0)
            return;
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        at += got;
    }
}

} // namespace store::os
