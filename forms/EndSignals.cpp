#include "forms/EndSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace forms::Internal {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// Shared with the signal handler, which can reach nothing else.
volatile sig_atomic_t writeEnd = -1;
// The handling found before ours, for as long as ours is installed (also after
// an object that swallows until the exit).
std::array<struct sigaction, kSignals.size()> previous{};
std::array<bool, kSignals.size()> installed{};

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe holds a byte already: that one ends the application too.
    // Without a pipe (the end has begun) the signal is swallowed.
    if (const int to = writeEnd; to != -1) {
        [[maybe_unused]] const ssize_t written = ::write(to, &byte, 1);
    }
    errno = saved;
}

} // namespace

EndSignals::EndSignals(std::function<void()> onEnd) : onEnd_(std::move(onEnd))
{
    if (writeEnd != -1)
        throw std::logic_error("The end signals are handled already");
    int ends[2];
    // Without the pipe the signals keep the system's handling: the process ends.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // Still ours from an application that ended: the handling found then stays
        // the one to restore.
        if (installed[i])
            continue;
        if (::sigaction(kSignals[i], nullptr, &previous[i]) != 0
            || previous[i].sa_handler == SIG_IGN)
            continue;
        installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

EndSignals::~EndSignals()
{
    if (readEnd_ == -1)
        return;
    for (std::size_t i = 0; i < kSignals.size() && !swallow_; ++i) {
        if (installed[i])
            ::sigaction(kSignals[i], &previous[i], nullptr);
        installed[i] = false;
    }
    delete notifier_;
    const int to = writeEnd;
    writeEnd = -1;
    ::close(to);
    ::close(readEnd_);
}

void EndSignals::drain()
{
    unsigned char bytes[16];
    bool signalled = false;
    // Empties the pipe, so several waiting bytes lead to one call; as the pipe is non-blocking,
    // the last read fails instead of waiting.
    while (::read(readEnd_, bytes, sizeof bytes) > 0)
        signalled = true;
    if (signalled && onEnd_)
        onEnd_();
}

} // namespace forms::Internal

#else

namespace forms::Internal {

EndSignals::EndSignals(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
EndSignals::~EndSignals() = default;
void EndSignals::drain() {}

} // namespace forms::Internal

#endif
