#include "store/os/PosixReplace.h"

#include "store/os/PosixErrors.h"
#include "store/os/PosixKeeping.h"
#include "store/os/PosixStamp.h"
#include "store/os/StepSeam.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace store::os {

int commitOver(TempFile &temp, const Folder &folder, const std::string &name, const Guard &guard,
               FileStamp *written, const std::string &errorPath)
{
    const int dir = folder.fd();
    FileDescriptor spare;
    const std::string aside = temp.closeNamed(spare, errorPath);
    betweenSteps("written");
    int kept = 0;
    if (guard.overAnything) {
        if (::renameat(dir, aside.c_str(), dir, name.c_str()) != 0)
            throwForErrno(errno, errorPath);
        temp.commit();
    }
    // A note that another program takes away and brings back while we look
    // sends us round again; twice is more than any real program does.
    for (int round = 0; !guard.overAnything; ++round) {
        struct stat linked {};
        kept = keepWhatStands(folder, name, guard, spare.get(), linked, errorPath);
        betweenSteps("judged");
        if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
            // The replaced file is now at our hidden name, out of every other
            // program's way: what it holds is what it held at the moment the
            // new file took its place.
            temp.commit();
            betweenSteps("exchanged");
            try {
                if (const int late =
                        settleAside(folder, aside, guard, kept != 0 ? &linked : nullptr, errorPath))
                    kept = late;
            } catch (...) {
                // It cannot be kept: it goes back, and the save fails.
                if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0)
                    ::unlinkat(dir, aside.c_str(), 0);
                folder.flush(spare.get());
                throw;
            }
            break;
        }
        if (errno == ENOENT) {
            // Nothing at the note's name: the new file takes it, but never the
            // place of a file that came meanwhile.
            if (::renameat2(dir, aside.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) {
                temp.commit();
                break;
            }
            if (errno == EEXIST && round < 2)
                continue;
        }
        if (!cannotExchange(errno))
            throwForErrno(errno, errorPath);
        // This file system cannot exchange two names: what stood at the note's
        // name was judged (and kept) just above, and a write of another
        // program between that look and this rename is lost.
        if (::renameat(dir, aside.c_str(), dir, name.c_str()) != 0)
            throwForErrno(errno, errorPath);
        temp.commit();
        break;
    }
    folder.flush(spare.get());
    struct stat info {};
    if (written != nullptr && ::fstat(spare.get(), &info) == 0)
        *written = stampOf(info);
    return kept;
}

} // namespace store::os
