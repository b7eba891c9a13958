/*
 * Runs work in forked children and brings the outcome back to the parent as text through a pipe,
 * because neither an exception nor a changed variable crosses from one process to another. The
 * unprivileged helpers drop root inside such a child, so the test process keeps its own rights.
 * LeaseHolder uses the same pipe once, to learn whether its child has the lease, and then keeps
 * that child alive until destruction.
 */
#ifndef _WIN32

#include "PosixProcess.h"

#include "store/EInOutError.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string outcomeOf(const std::function<void()> &action)
{
    try {
        action();
        return "ok";
    } catch (const store::EInOutError &error) {
        return "code " + std::to_string(error.code()) + ' ' + error.what();
    } catch (const std::exception &error) {
        return std::string("exception ") + error.what();
    }
}

std::string inChild(const std::function<std::string()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        // An exception that left the child here would unwind into its copy of the test runner,
        // which would go on running tests a second time.
        try {
            result = work();
        } catch (...) {
            result = "child failed";
        }
        const ssize_t written = ::write(channel[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent's write end must be closed by now, or read would never report the end. Reading
    // comes before waitpid because a child with more text than the pipe holds blocks until someone
    // reads.
    std::string result;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

std::string becomeUnprivileged()
{
    if (::geteuid() != 0)
        return {};
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return "no user nobody";
    // Groups go first: after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0
        || ::setuid(nobody->pw_uid) != 0)
        return std::string("cannot drop privileges: ") + std::strerror(errno);
    return {};
}

std::string asUnprivileged(const std::function<void()> &action)
{
    return inChild([&] {
        const std::string failed = becomeUnprivileged();
        return failed.empty() ? outcomeOf(action) : failed;
    });
}

std::string openToUnprivileged(const std::filesystem::path &folder,
                               const std::filesystem::path &top)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // `top` must be a parent of `folder` in the same spelling: the root is its own parent, so the
    // loop would never end otherwise.
    for (fs::path p = folder; p != top; p = p.parent_path())
        fs::permissions(p, fs::perms::all);
    return inChild([&]() -> std::string {
        const std::string failed = becomeUnprivileged();
        if (!failed.empty())
            return failed;
        return ::access(folder.c_str(), W_OK | X_OK) == 0 ? "" : "cannot reach " + folder.string();
    });
}

LeaseHolder::LeaseHolder(const std::filesystem::path &file, int leaseType, bool letsGo)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        failure_ = "pipe failed";
        return;
    }
    // The system asks a holder to give its lease up with SIGIO, which would
    // end the process: it is waited for instead.
    sigset_t asked;
    ::sigemptyset(&asked);
    ::sigaddset(&asked, SIGIO);
    holder_ = ::fork();
    if (holder_ == 0) {
        ::close(channel[0]);
        ::sigprocmask(SIG_BLOCK, &asked, nullptr);
        const int fd = ::open(file.c_str(), O_RDONLY);
        std::string said = "y";
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, leaseType) != 0)
            said = std::string("no lease on this file system: ") + std::strerror(errno);
        if (::write(channel[1], said.data(), said.size()) < 0 || said != "y")
            ::_exit(1);
        for (int signal = 0;;) {
            ::sigwait(&asked, &signal);
            if (letsGo)
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
        }
    }
    ::close(channel[1]);
    char buffer[256];
    const ssize_t got = holder_ > 0 ? ::read(channel[0], buffer, sizeof buffer) : -1;
    ::close(channel[0]);
    // A lone "y" means the lease is held; longer text is the reason it is not.
    if (got != 1 || buffer[0] != 'y')
        failure_ = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "no holder";
}

LeaseHolder::~LeaseHolder()
{
    // With -1, kill would signal every process it may reach.
    if (holder_ <= 0)
        return;
    ::kill(holder_, SIGKILL);
    ::waitpid(holder_, nullptr, 0);
}

#endif
