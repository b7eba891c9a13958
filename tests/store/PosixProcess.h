#pragma once

// Running store operations in a child process, so that whatever a case
// changes about its process (user, limits, mounts) stays in that child.
#ifndef _WIN32

#include <filesystem>
#include <functional>
#include <string>

// What an operation did, as one line: "ok", "code 5 Access denied", or
// "exception ..." for anything that is not an EInOutError.
std::string outcomeOf(const std::function<void()> &action);

// Runs `work` in a forked child and returns the line it produced.
std::string inChild(const std::function<std::string()> &work);

// Root ignores file permissions: drops to the user "nobody" to meet them.
// Returns an empty string on success, else why it could not.
std::string becomeUnprivileged();

// outcomeOf(action) in a child that is an unprivileged user.
std::string asUnprivileged(const std::function<void()> &action);

// Makes `folder` and opens it and every folder above it, up to but not
// including `top`, to everyone; then checks that the unprivileged user can
// reach it. The system's temporary folder may lie where that user cannot go,
// which says nothing about the store. Returns why not, or an empty string.
std::string openToUnprivileged(const std::filesystem::path &folder,
                               const std::filesystem::path &top);

// Another program holding a lease on a file (F_SETLEASE), as a file server does
// for a client that caches the file: a process of its own, gone with this
// object. A read lease (F_RDLCK) stands against writers, a write lease
// (F_WRLCK) against readers as well.
class LeaseHolder {
public:
    // `letsGo`: whether the holder gives the lease up when the system asks it to.
    LeaseHolder(const std::filesystem::path &file, int leaseType, bool letsGo);
    ~LeaseHolder();
    LeaseHolder(const LeaseHolder &) = delete;
    LeaseHolder &operator=(const LeaseHolder &) = delete;

    // Why no lease could be taken here, or an empty string.
    const std::string &failure() const { return failure_; }

private:
    int holder_ = -1;
    std::string failure_;
};

#endif
