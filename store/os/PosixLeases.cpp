/*
 * Retries a non-blocking open with doubling pauses until it succeeds, fails for a reason other
 * than a lease, or runs out of time.
 */
#include "store/os/PosixLeases.h"

#include "store/EInOutError.h"
#include "store/os/PosixErrors.h"

#include <fcntl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace store::os {

namespace {

// How long opening a note waits for another program to give up its lease.
constexpr auto kLeaseWait = std::chrono::seconds(1);

void sleepFor(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    timespec wait{static_cast<time_t>(seconds.count()),
                  static_cast<long>((span - seconds).count())};
    // nanosleep writes the unslept rest back into wait, so a signal does not lengthen the pause.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace

FileDescriptor openNote(int dir, const char *name, int flags, const std::string &errorPath)
{
    const auto giveUp = std::chrono::steady_clock::now() + kLeaseWait;
    auto pause = std::chrono::nanoseconds(std::chrono::milliseconds(5));
    for (;;) {
        FileDescriptor file(::openat(dir, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.isOpen())
            return file;
        if (errno != EWOULDBLOCK)
            throwForErrno(errno, errorPath);
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            throw EInOutError(IoError::AccessDenied);
        // Pauses run 5, 10, 20 ms and on to 320 (635 in all); the next, 640, is cut to the time
        // left, so one last open comes at the deadline.
        sleepFor(std::min<std::chrono::nanoseconds>(pause, giveUp - now));
        pause *= 2;
    }
}

void makeBlocking(int fd, const std::string &errorPath)
{
    // Zero also clears O_APPEND, had flags held it; the access mode stays.
    if (::fcntl(fd, F_SETFL, 0) != 0)
        throwForErrno(errno, errorPath);
}

} // namespace store::os
