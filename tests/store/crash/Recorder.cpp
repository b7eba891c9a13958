/*
 * Takes the place of the file system calls in the program it is linked into and writes down those
 * that touch a watched tree as operations for the model. Most wrappers make the real call and pass
 * its outcome to a helper, which turns paths and descriptors into file numbers and appends an Op;
 * flushes are just noted. startRecording() numbers the tree already there and switches recording
 * on, markReturn() closes each store call, and stopRecording() switches it off and hands over the
 * trace. They share one process-wide Recording without a lock, so recorded calls must come one at
 * a time.
 */
#include "Recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The system's own functions, which the linker's --wrap names __real_<call>.
extern "C" {
// Declared by hand, as no header has these names. The signatures must match the real ones: C
// linkage carries no types, so the linker would not notice a difference. The _2 forms are those
// that glibc's fortified headers call for an open without a mode.
int __real_open(const char *, int, ...);
int __real_open64(const char *, int, ...);
int __real___open_2(const char *, int);
int __real___open64_2(const char *, int);
int __real_openat(int, const char *, int, ...);
int __real_openat64(int, const char *, int, ...);
int __real___openat_2(int, const char *, int);
int __real___openat64_2(int, const char *, int);
ssize_t __real_write(int, const void *, size_t);
ssize_t __real_pwrite(int, const void *, size_t, off_t);
ssize_t __real_pwrite64(int, const void *, size_t, off_t);
int __real_ftruncate(int, off_t);
int __real_ftruncate64(int, off_t);
int __real_fallocate(int, int, off_t, off_t);
int __real_fallocate64(int, int, off_t, off_t);
int __real_rename(const char *, const char *);
int __real_renameat(int, const char *, int, const char *);
int __real_renameat2(int, const char *, int, const char *, unsigned);
int __real_link(const char *, const char *);
int __real_linkat(int, const char *, int, const char *, int);
int __real_unlink(const char *);
int __real_unlinkat(int, const char *, int);
int __real_mkdir(const char *, mode_t);
int __real_mkdirat(int, const char *, mode_t);
int __real_close(int);
int __real_fchmod(int, mode_t);
int __real_fchown(int, uid_t, gid_t);
}

namespace crash {

namespace {

constexpr std::uint64_t kPiece = 4096;

// The two refusals stand apart from `active`: they also hold while nothing is recorded.
struct Recording {
    bool active = false;
    bool refuseNameless = false;
    bool refuseExchange = false;
    Trace trace;
    // Keyed by device and inode number, since the latter is unique only within one file system. A
    // file thus keeps its number through renames and further links.
    std::map<std::pair<dev_t, ino_t>, int> ids; // the system's file to the model's
    std::map<int, int> descriptors;             // open descriptor to the model's file
    // Counts everything as written, with nothing lost; it decides whether a write or an allocation
    // makes a file longer.
    std::map<int, std::uint64_t> sizes;         // each file's size as written so far
};

// Built on first use, so that a wrapped call made during static initialization already finds it.
Recording &recording()
{
    static Recording instance;
    return instance;
}

// Set while the recorder itself works, so that its own calls pass unrecorded.
thread_local bool inRecorder = false;

// Must not be nested: the inner one's end would clear the flag while the outer one is still at
// work. The wrappers' helpers therefore create one only after recordingNow() has said yes.
class Busy {
public:
    Busy() { inRecorder = true; }
    ~Busy() { inRecorder = false; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

bool recordingNow()
{
    return recording().active && !inRecorder;
}

// A file's number is its index in trace.inodes. Adding one may move the others, so no reference to
// an Inode should be held across this call.
int newInode(const struct stat &info)
{
    Trace &trace = recording().trace;
    Inode inode;
    inode.folder = S_ISDIR(info.st_mode);
    inode.mode = info.st_mode & 07777;
    inode.uid = info.st_uid;
    inode.gid = info.st_gid;
    trace.inodes.push_back(inode);
    const int id = static_cast<int>(trace.inodes.size() - 1);
    // Replaces an older entry on purpose: the system may give the inode number of a deleted file
    // to a new one, which must count as a different file.
    recording().ids[{info.st_dev, info.st_ino}] = id;
    // Zero even for a file with contents; takeTree() fills in the real size afterwards.
    recording().sizes[id] = 0;
    return id;
}

// Gives -1 for a file outside the watched tree.
int idOf(const struct stat &info)
{
    const auto found = recording().ids.find({info.st_dev, info.st_ino});
    return found == recording().ids.end() ? -1 : found->second;
}

bool isFolderId(int id)
{
    return id >= 0 && recording().trace.inodes[std::size_t(id)].folder;
}

// The watched folder and the name within it that (dirFd, path) means; false
// when it lies outside the watched tree.
bool parentOf(int dirFd, const char *path, int &dir, std::string &name)
{
    // Slashes at the end are dropped so that "notes/work/" yields the name "work" and not an empty
    // one; a lone "/" stays.
    std::string whole(path);
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    const std::size_t slash = whole.rfind('/');
    struct stat info {};
    int result;
    // Without a slash, the parent is the folder of `dirFd` itself, or the current one.
    if (slash == std::string::npos) {
        name = whole;
        result = dirFd == AT_FDCWD ? ::stat(".", &info) : ::fstat(dirFd, &info);
    } else {
        name = whole.substr(slash + 1);
        const std::string folder = slash == 0 ? std::string("/") : whole.substr(0, slash);
        // Follows symbolic links in the folder part, as the system does when it resolves a path;
        // `name` itself is not looked up. For "work/plan", this asks about "work".
        result = ::fstatat(dirFd, folder.c_str(), &info, 0);
    }
    if (result != 0)
        return false;
    dir = idOf(info);
    return isFolderId(dir);
}

// Must run before a call that removes or moves the name, for afterwards the path no longer leads
// to the file. A missing path and one outside the tree both give -1.
int idAt(int dirFd, const char *path, int flags)
{
    struct stat info {};
    if (::fstatat(dirFd, path, &info, flags) != 0)
        return -1;
    return idOf(info);
}

std::string describe(const char *call, int dirFd, const char *path)
{
    std::string text = call;
    text += '(';
    if (dirFd != AT_FDCWD)
        text += "fd " + std::to_string(dirFd) + ", ";
    return text + path + ')';
}

void add(Op op)
{
    recording().trace.ops.push_back(std::move(op));
}

// Keeps the running size in step with the operation; sizes changed past this function would make
// later writes look longer or shorter than they are.
void addSize(int id, std::uint64_t size, const std::string &call)
{
    Op op;
    op.kind = Op::Size;
    op.inode = id;
    op.offset = size;
    op.call = call;
    add(op);
    recording().sizes[id] = size;
}

void addWritten(int id, const void *data, std::size_t count, std::uint64_t at, const char *call)
{
    const char *bytes = static_cast<const char *>(data);
    const std::string text =
        std::string(call) + '(' + std::to_string(count) + " bytes at " + std::to_string(at) + ')';
    // A write reaches the disk in pieces of a page each, in any order.
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t offset = at + done;
        // The first piece reaches just to the next multiple of 4096: 5000 bytes at 4000 become 96
        // at 4000, 4096 at 4096 and 808 at 8192.
        const std::uint64_t piece = std::min<std::uint64_t>(kPiece - offset % kPiece, count - done);
        Op op;
        op.kind = Op::Data;
        op.inode = id;
        op.offset = offset;
        op.bytes.assign(bytes + done, piece);
        op.call = text;
        add(op);
        done += piece;
    }
    // A write within the known size adds no Size operation, so overwriting a file in place can
    // lose bytes but not length.
    if (at + count > recording().sizes[id])
        addSize(id, at + count, text);
}

// Gives -1 for a descriptor opened before the recording or outside the watched tree.
int fileOf(int fd)
{
    const auto found = recording().descriptors.find(fd);
    return found == recording().descriptors.end() ? -1 : found->second;
}

// `existed` has to be found out before the real open, since afterwards the file is there either
// way.
int afterOpen(int fd, int dirFd, const char *path, int flags, bool existed, const char *call)
{
    if (fd < 0)
        return fd;
    // The recorder's own calls may change errno; the caller must see the value the real call left.
    const int saved = errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fd;
    int id = idOf(info);
    // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared; a test for any bit
    // would take a plain open of a folder for a nameless file.
    const bool nameless = (flags & O_TMPFILE) == O_TMPFILE;
    int dir = -1;
    std::string name;
    // Here `path` names the folder. The file gets a number but no Link operation: until a linkat
    // gives it a name, no crash state shows it.
    if (nameless && idAt(dirFd, path, 0) >= 0) {
        id = newInode(info);
    } else if ((flags & O_CREAT) != 0 && !existed && parentOf(dirFd, path, dir, name)) {
        id = newInode(info);
        Op op;
        op.kind = Op::Link;
        op.dir = dir;
        op.name = name;
        op.inode = id;
        op.call = describe(call, dirFd, path);
        // Emptying a file that already has no bytes changes nothing and is not recorded.
        add(op);
    } else if (id >= 0 && (flags & O_TRUNC) != 0 && !isFolderId(id) && recording().sizes[id] != 0) {
        addSize(id, 0, describe(call, dirFd, path));
    }
    // Folders are entered too, opened for reading or not: a later fsync of the folder is
    // recognized by this descriptor.
    if (id >= 0)
        recording().descriptors[fd] = id;
    errno = saved;
    return fd;
}

template <typename Real>
int openRecorded(int dirFd, const char *path, int flags, mode_t mode, const char *call, Real real)
{
    // Comes before the test for recording, so that the store is refused in the same way while
    // crash states are being checked. EOPNOTSUPP is what Linux reports for a file system without
    // O_TMPFILE.
    if (recording().refuseNameless && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (!recordingNow())
        return real(dirFd, path, flags, mode);
    const Busy busy;
    struct stat before {};
    // Does not follow a symbolic link, so a name held by a dangling link counts as taken.
    const bool existed = ::fstatat(dirFd, path, &before, AT_SYMLINK_NOFOLLOW) == 0;
    const int fd = real(dirFd, path, flags, mode);
    return afterOpen(fd, dirFd, path, flags, existed, call);
}

// These are the two cases in which open takes a third argument; reading one that was not passed is
// undefined behaviour.
bool needsMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// Called with the result of a write already made. It records `written` and not `count`, so a short
// write enters the trace with just the bytes that went out.
ssize_t writeRecorded(int fd, const void *data, std::size_t count, off_t at, bool positioned,
                      const char *call, ssize_t written)
{
    if (written <= 0 || !recordingNow())
        return written;
    const Busy busy;
    const int id = fileOf(fd);
    if (id < 0 || isFolderId(id))
        return written;
    const int saved = errno;
    std::uint64_t offset = static_cast<std::uint64_t>(at);
    // A plain write has moved the position, so it began `written` bytes before the present one:
    // 100 bytes that end at 300 began at 200. This also holds for a file opened with O_APPEND.
    if (!positioned)
        offset = static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_CUR)) - std::uint64_t(written);
    addWritten(id, data, std::size_t(written), offset, call);
    errno = saved;
    (void)count;
    return written;
}

// A flush never reaches the disk here; one the system would refuse is refused.
int flushRecorded(int fd, const char *call, bool all)
{
    // Stands in for the system's own check: fcntl fails on a closed descriptor, and a descriptor
    // opened with O_PATH cannot be flushed.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_PATH) != 0) {
        errno = EBADF;
        return -1;
    }
    if (!recordingNow())
        return 0;
    const Busy busy;
    Op op;
    op.call = std::string(call) + "(fd " + std::to_string(fd) + ')';
    // Covers everything in the model, so it is recorded even if the descriptor itself is unknown.
    // An fsync of an unknown file succeeds without an entry.
    if (all) {
        op.kind = Op::FlushAll;
        add(op);
    } else if (const int id = fileOf(fd); id >= 0) {
        op.kind = Op::Flush;
        op.inode = id;
        add(op);
    }
    return 0;
}

// Reads the starting tree below `path` into the trace. It runs before recording is switched on and
// under the caller's Busy, so its own opens leave no operations.
void takeTree(const std::string &path, int id)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success the stream owns the descriptor and closedir() closes it; on failure it must be
    // closed here.
    DIR *dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    Trace &trace = recording().trace;
    // This reference survives the recursion because a std::map does not move its elements when
    // others are added. trace.inodes is a vector and may move, hence the fresh index where the
    // bytes are stored.
    auto &names = trace.names[id];
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = path + '/' + name;
        struct stat info {};
        // Symbolic links and special files are left out; lstat() shows the link and not its
        // target.
        if (::lstat(child.c_str(), &info) != 0 || !(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        // A number already known means a second hard link: just the name is added, and the bytes
        // are not read again.
        int childId = idOf(info);
        if (childId < 0) {
            childId = newInode(info);
            if (S_ISDIR(info.st_mode)) {
                takeTree(child, childId);
            } else {
                std::string bytes;
                const int file = ::open(child.c_str(), O_RDONLY | O_CLOEXEC);
                char buffer[65536];
                for (ssize_t got; file >= 0 && (got = ::read(file, buffer, sizeof buffer)) > 0;)
                    bytes.append(buffer, std::size_t(got));
                if (file >= 0)
                    ::close(file);
                trace.inodes[std::size_t(childId)].bytes = bytes;
                // The trace keeps the size at the start, for the model's replay; the recorder's
                // own copy goes on changing with each write.
                trace.sizes[childId] = bytes.size();
                recording().sizes[childId] = bytes.size();
            }
        }
        names[name] = childId;
    }
    ::closedir(dir);
}

} // namespace

// Leaves the refusal switches alone, so they may be set before it.
void startRecording(const std::filesystem::path &root)
{
    const Busy busy;
    Recording &state = recording();
    state.trace = Trace{};
    state.ids.clear();
    // Descriptors opened earlier are unknown from here on, so the store has to open its files and
    // folders after this call for their writes and flushes to count.
    state.descriptors.clear();
    state.sizes.clear();
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "crash recorder: %s is no folder\n", root.c_str());
        std::abort();
    }
    state.trace.root = newInode(info);
    // Makes an entry for the root even if nothing is in it.
    state.trace.names[state.trace.root];
    takeTree(root.string(), state.trace.root);
    state.active = true;
}

// Stores a count of operations: a crash after that many or more finds the call returned.
void markReturn()
{
    recording().trace.returns.push_back(recording().trace.ops.size());
}

Trace stopRecording()
{
    Recording &state = recording();
    state.active = false;
    // Adds a closing mark if operations followed the last one or none was set, so that the last
    // return equals the number of operations.
    if (state.trace.returns.empty() || state.trace.returns.back() != state.trace.ops.size())
        state.trace.returns.push_back(state.trace.ops.size());
    // Moves the trace out; the next startRecording() puts a new one in its place.
    return std::move(state.trace);
}

// Stays in force until called again: neither the start nor the end of a recording resets it.
void refuseNamelessFiles(bool refuse)
{
    recording().refuseNameless = refuse;
}

void refuseExchange(bool refuse)
{
    recording().refuseExchange = refuse;
}

} // namespace crash

using crash::Op;

namespace {

int fromVarargs(int flags, va_list args)
{
    return crash::needsMode(flags) ? va_arg(args, int) : 0;
}

// The name is looked up before `real` runs, because afterwards `from` is gone. A failed rename
// leaves no operation.
template <typename Real>
int renameRecorded(int fromDir, const char *from, int toDir, const char *to, const char *call,
                   Real real)
{
    using namespace crash;
    if (!recordingNow())
        return real();
    const Busy busy;
    const int id = idAt(fromDir, from, AT_SYMLINK_NOFOLLOW);
    const int result = real();
    if (result != 0 || id < 0)
        return result;
    const int saved = errno;
    Op op;
    op.kind = Op::Rename;
    op.inode = id;
    // Both folders must be watched for the operation to be recorded, as the model needs a flush of
    // each when they differ.
    if (parentOf(fromDir, from, op.dir, op.name) && parentOf(toDir, to, op.dir2, op.name2)) {
        op.call = describe(call, fromDir, from) + " to " + to;
        add(op);
    }
    errno = saved;
    return result;
}

template <typename Real>
int exchangeRecorded(int fromDir, const char *from, int toDir, const char *to, Real real)
{
    using namespace crash;
    if (!recordingNow())
        return real();
    const Busy busy;
    // Both numbers are taken before the swap, when each path still leads to its own file; the
    // replay gives `inode` to the second name and `inode2` to the first.
    const int id = idAt(fromDir, from, AT_SYMLINK_NOFOLLOW);
    const int other = idAt(toDir, to, AT_SYMLINK_NOFOLLOW);
    const int result = real();
    if (result != 0 || id < 0 || other < 0)
        return result;
    const int saved = errno;
    Op op;
    op.kind = Op::Exchange;
    op.inode = id;
    op.inode2 = other;
    if (parentOf(fromDir, from, op.dir, op.name) && parentOf(toDir, to, op.dir2, op.name2)) {
        op.call = describe("renameat2 exchange", fromDir, from) + " with " + to;
        add(op);
    }
    errno = saved;
    return result;
}

// Also serves the removal of a folder through unlinkat. The operation keeps the file's number so
// that the replay removes the name only while it still means that file.
template <typename Real>
int unlinkRecorded(int dirFd, const char *path, const char *call, Real real)
{
    using namespace crash;
    if (!recordingNow())
        return real();
    const Busy busy;
    const int id = idAt(dirFd, path, AT_SYMLINK_NOFOLLOW);
    const int result = real();
    if (result != 0 || id < 0)
        return result;
    const int saved = errno;
    Op op;
    op.kind = Op::Unlink;
    op.inode = id;
    if (parentOf(dirFd, path, op.dir, op.name)) {
        op.call = describe(call, dirFd, path);
        add(op);
    }
    errno = saved;
    return result;
}

template <typename Real>
int linkRecorded(int fromDir, const char *from, int toDir, const char *to, int flags,
                 const char *call, Real real)
{
    using namespace crash;
    if (!recordingNow())
        return real();
    const Busy busy;
    int id = -1;
    // With AT_EMPTY_PATH the file to be linked is the descriptor itself. Otherwise
    // AT_SYMLINK_FOLLOW decides whether a link is followed; through a path such as /proc/self/fd/7
    // this is what leads to a nameless file.
    if ((flags & AT_EMPTY_PATH) != 0 && from[0] == '\0')
        id = fileOf(fromDir);
    else
        id = idAt(fromDir, from, (flags & AT_SYMLINK_FOLLOW) != 0 ? 0 : AT_SYMLINK_NOFOLLOW);
    const int result = real();
    if (result != 0 || id < 0)
        return result;
    const int saved = errno;
    Op op;
    op.kind = Op::Link;
    op.inode = id;
    if (parentOf(toDir, to, op.dir, op.name)) {
        op.call = describe(call, toDir, to);
        add(op);
    }
    errno = saved;
    return result;
}

template <typename Real>
int mkdirRecorded(int dirFd, const char *path, const char *call, Real real)
{
    using namespace crash;
    if (!recordingNow())
        return real();
    const Busy busy;
    const int result = real();
    if (result != 0)
        return result;
    const int saved = errno;
    Op op;
    op.kind = Op::Link;
    struct stat info {};
    // The number can be given only after the call, since the folder did not exist before. A folder
    // that was already there makes mkdir fail and records nothing.
    if (parentOf(dirFd, path, op.dir, op.name) && ::fstatat(dirFd, path, &info, 0) == 0) {
        op.inode = newInode(info);
        recording().trace.names[op.inode];
        op.call = describe(call, dirFd, path);
        add(op);
    }
    errno = saved;
    return result;
}

// Changes the file's entry and adds no operation, so every crash state shows the last owner and
// mode. A value of -1 leaves that part as it is, as it does in fchown.
void setAccess(int fd, int mode, uid_t uid, gid_t gid)
{
    using namespace crash;
    if (!recordingNow())
        return;
    const Busy busy;
    const int id = fileOf(fd);
    if (id < 0)
        return;
    Inode &inode = recording().trace.inodes[std::size_t(id)];
    if (mode >= 0)
        inode.mode = mode_t(mode);
    if (uid != uid_t(-1))
        inode.uid = uid;
    if (gid != gid_t(-1))
        inode.gid = gid;
}

} // namespace

extern "C" {

// The lambda drops the folder argument, which is AT_FDCWD here, and binds the real function of the
// same name; so all the forms of open share one path through openRecorded().
int __wrap_open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = fromVarargs(flags, args);
    va_end(args);
    return crash::openRecorded(
        AT_FDCWD, path, flags, mode_t(mode), "open",
        [](int, const char *p, int f, mode_t m) { return __real_open(p, f, m); });
}

int __wrap_open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = fromVarargs(flags, args);
    va_end(args);
    return crash::openRecorded(
        AT_FDCWD, path, flags, mode_t(mode), "open",
        [](int, const char *p, int f, mode_t m) { return __real_open64(p, f, m); });
}

// This form has no mode argument, so 0 is passed and ignored.
int __wrap___open_2(const char *path, int flags)
{
    return crash::openRecorded(
        AT_FDCWD, path, flags, 0, "open",
        [](int, const char *p, int f, mode_t) { return __real___open_2(p, f); });
}

int __wrap___open64_2(const char *path, int flags)
{
    return crash::openRecorded(
        AT_FDCWD, path, flags, 0, "open",
        [](int, const char *p, int f, mode_t) { return __real___open64_2(p, f); });
}

int __wrap_openat(int dirFd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = fromVarargs(flags, args);
    va_end(args);
    return crash::openRecorded(
        dirFd, path, flags, mode_t(mode), "openat",
        [](int d, const char *p, int f, mode_t m) { return __real_openat(d, p, f, m); });
}

int __wrap_openat64(int dirFd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int mode = fromVarargs(flags, args);
    va_end(args);
    return crash::openRecorded(
        dirFd, path, flags, mode_t(mode), "openat",
        [](int d, const char *p, int f, mode_t m) { return __real_openat64(d, p, f, m); });
}

int __wrap___openat_2(int dirFd, const char *path, int flags)
{
    return crash::openRecorded(
        dirFd, path, flags, 0, "openat",
        [](int d, const char *p, int f, mode_t) { return __real___openat_2(d, p, f); });
}

int __wrap___openat64_2(int dirFd, const char *path, int flags)
{
    return crash::openRecorded(
        dirFd, path, flags, 0, "openat",
        [](int d, const char *p, int f, mode_t) { return __real___openat64_2(d, p, f); });
}

// The real write is an argument and so has finished before writeRecorded() begins, which can then
// read the new position.
ssize_t __wrap_write(int fd, const void *data, size_t count)
{
    return crash::writeRecorded(fd, data, count, 0, false, "write", __real_write(fd, data, count));
}

ssize_t __wrap_pwrite(int fd, const void *data, size_t count, off_t at)
{
    return crash::writeRecorded(fd, data, count, at, true, "pwrite",
                                __real_pwrite(fd, data, count, at));
}

ssize_t __wrap_pwrite64(int fd, const void *data, size_t count, off_t at)
{
    return crash::writeRecorded(fd, data, count, at, true, "pwrite",
                                __real_pwrite64(fd, data, count, at));
}

// Recorded whether the file grows, shrinks or keeps its size.
static int truncated(int fd, off_t size, int result)
{
    using namespace crash;
    if (result != 0 || !recordingNow())
        return result;
    const Busy busy;
    if (const int id = fileOf(fd); id >= 0 && !isFolderId(id))
        addSize(id, std::uint64_t(size), "ftruncate(" + std::to_string(size) + ')');
    return result;
}

int __wrap_ftruncate(int fd, off_t size)
{
    return truncated(fd, size, __real_ftruncate(fd, size));
}

int __wrap_ftruncate64(int fd, off_t size)
{
    return truncated(fd, size, __real_ftruncate64(fd, size));
}

static int allocated(int fd, int mode, off_t at, off_t length, int result)
{
    using namespace crash;
    // With FALLOC_FL_KEEP_SIZE the file's length does not change. Without it the length can grow:
    // allocating 100 bytes from 0 in a file of 200 records nothing, in one of 50 a size of 100.
    if (result != 0 || !recordingNow() || (mode & FALLOC_FL_KEEP_SIZE) != 0)
        return result;
    const Busy busy;
    const int id = fileOf(fd);
    if (id >= 0 && !isFolderId(id) && std::uint64_t(at + length) > recording().sizes[id])
        addSize(id, std::uint64_t(at + length), "fallocate");
    return result;
}

int __wrap_fallocate(int fd, int mode, off_t at, off_t length)
{
    return allocated(fd, mode, at, length, __real_fallocate(fd, mode, at, length));
}

int __wrap_fallocate64(int fd, int mode, off_t at, off_t length)
{
    return allocated(fd, mode, at, length, __real_fallocate64(fd, mode, at, length));
}

// There is no real call behind the flushes: the model, not the disk, decides what a crash keeps.
int __wrap_fsync(int fd)
{
    return crash::flushRecorded(fd, "fsync", false);
}

// Recorded as the same operation as fsync, since the model has both cover a file's data and size.
int __wrap_fdatasync(int fd)
{
    return crash::flushRecorded(fd, "fdatasync", false);
}

int __wrap_syncfs(int fd)
{
    return crash::flushRecorded(fd, "syncfs", true);
}

// Has no descriptor to check and no result to give, so it does not go through flushRecorded().
void __wrap_sync()
{
    using namespace crash;
    if (!recordingNow())
        return;
    const Busy busy;
    Op op;
    op.kind = Op::FlushAll;
    op.call = "sync()";
    add(op);
}

int __wrap_rename(const char *from, const char *to)
{
    return renameRecorded(AT_FDCWD, from, AT_FDCWD, to, "rename",
                          [&] { return __real_rename(from, to); });
}

int __wrap_renameat(int fromDir, const char *from, int toDir, const char *to)
{
    return renameRecorded(fromDir, from, toDir, to, "renameat",
                          [&] { return __real_renameat(fromDir, from, toDir, to); });
}

int __wrap_renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    // Refuses any flag with EINVAL, as a file system without them does, and whether or not a
    // recording runs. With flags 0 the call is a plain rename and goes through.
    if (flags != 0 && crash::recording().refuseExchange) {
        errno = EINVAL;
        return -1;
    }
    if ((flags & RENAME_EXCHANGE) != 0)
        return exchangeRecorded(fromDir, from, toDir, to,
                                [&] { return __real_renameat2(fromDir, from, toDir, to, flags); });
    // With another flag, such as RENAME_NOREPLACE, a call that succeeds has the effect of a plain
    // rename and is recorded as one.
    return renameRecorded(fromDir, from, toDir, to, "renameat2",
                          [&] { return __real_renameat2(fromDir, from, toDir, to, flags); });
}

int __wrap_link(const char *from, const char *to)
{
    return linkRecorded(AT_FDCWD, from, AT_FDCWD, to, 0, "link",
                        [&] { return __real_link(from, to); });
}

int __wrap_linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    return linkRecorded(fromDir, from, toDir, to, flags, "linkat",
                        [&] { return __real_linkat(fromDir, from, toDir, to, flags); });
}

int __wrap_unlink(const char *path)
{
    return unlinkRecorded(AT_FDCWD, path, "unlink", [&] { return __real_unlink(path); });
}

int __wrap_unlinkat(int dirFd, const char *path, int flags)
{
    return unlinkRecorded(dirFd, path, "unlinkat",
                          [&] { return __real_unlinkat(dirFd, path, flags); });
}

int __wrap_mkdir(const char *path, mode_t mode)
{
    return mkdirRecorded(AT_FDCWD, path, "mkdir", [&] { return __real_mkdir(path, mode); });
}

int __wrap_mkdirat(int dirFd, const char *path, mode_t mode)
{
    return mkdirRecorded(dirFd, path, "mkdirat", [&] { return __real_mkdirat(dirFd, path, mode); });
}

int __wrap_close(int fd)
{
    // Forgotten before the real close, because the system may hand out the same number at once; a
    // stale entry would credit another file's writes to this one.
    if (crash::recording().active && !crash::inRecorder)
        crash::recording().descriptors.erase(fd);
    return __real_close(fd);
}

int __wrap_fchmod(int fd, mode_t mode)
{
    const int result = __real_fchmod(fd, mode);
    // Done only after success, so the trace does not show a mode the system refused. The mask
    // keeps the permission and special bits.
    if (result == 0)
        setAccess(fd, int(mode & 07777), uid_t(-1), gid_t(-1));
    return result;
}

int __wrap_fchown(int fd, uid_t uid, gid_t gid)
{
    const int result = __real_fchown(fd, uid, gid);
    if (result == 0)
        setAccess(fd, -1, uid, gid);
    return result;
}

} // extern "C"
