/*
 * Records the file operations of a workload's calls, rebuilds the trees a crash could leave on a
 * real disk, and checks through the store that the notes survived. explore() prepares the
 * environment and a temporary root, then Explorer::run() records, derives the expected views and
 * hands each distinct crash state to check(). The views must exist before the first check, since
 * each state is judged against the view before and after the interrupted call. asNobody() is
 * separate: it runs an action as another user and switches back.
 */
#include "Explorer.h"

#include "Model.h"
#include "Recorder.h"

#include "store/EInOutError.h"
#include "store/NoteReading.h"
#include "store/NoteStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace crash {

namespace {

// Failures shown of one workload: the first few and the last few (those of
// the longest prefixes: after the calls returned).
constexpr std::size_t kFirstShown = 4;
constexpr std::size_t kLastShown = 4;

// The listed notes of a state: title to bytes.
using View = std::map<std::string, std::string>;

// A store error carries a numeric code that what() alone would not be certain to show, so it is
// put in front.
std::string errorText(const std::exception &error)
{
    if (const auto *io = dynamic_cast<const store::EInOutError *>(&error))
        return "code " + std::to_string(io->code()) + " " + io->what();
    return error.what();
}

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives an empty
// string.
std::string bytesOfFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// How a note's bytes look in a report.
std::string shown(const std::optional<std::string> &bytes)
{
    if (!bytes)
        return "(absent)";
    if (bytes->empty())
        return "(empty)";
    // The size is that of the whole note, while at most 12 bytes of it are quoted: "hallo\r\n" is
    // shown as 7 bytes with both line end characters escaped.
    std::string text = std::to_string(bytes->size()) + " bytes \"";
    const std::string head = bytes->substr(0, 12);
    for (char c : head)
        text += c == '\r'   ? std::string("\\r")
                : c == '\n' ? std::string("\\n")
                : c == '\0' ? std::string("\\0")
                            : std::string(1, c);
    return text + (bytes->size() > 12 ? "...\"" : "\"");
}

// An empty optional means that the title is not listed, which differs from a listed note of zero
// bytes.
std::optional<std::string> find(const View &view, const std::string &title)
{
    const auto found = view.find(title);
    return found == view.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Serves for one run(), as the trace, views, seen keys and report only build up. It keeps a
// reference to the workload, which must outlive it.
class Explorer {
public:
    // folder_ is built from the member root_, not from the parameter, which has been moved from by
    // then. This relies on root_ being declared before folder_.
    Explorer(const Workload &workload, fs::path root)
        : workload_(workload), root_(std::move(root)),
          folder_((root_ / workload.notes).string() + "/")
    {}

    Report run();

private:
    void materialize(const TreeState &tree);
    void build(const fs::path &at, int folder, const TreeState &tree,
               std::map<int, fs::path> &made);
    std::string keyOf(const TreeState &tree, int folder) const;
    View observe(std::vector<std::string> &problems) const;
    std::size_t callsReturned(const CrashState &state) const;
    void check(const CrashState &state);
    std::string where(const CrashState &state) const;
    void fail(const CrashState &state, const std::string &what);

    const Workload &workload_;
    fs::path root_;
    std::string folder_;
    Trace trace_;
    // Holds one view more than there are returned calls, so index n is the expected content once n
    // calls have returned.
    std::vector<View> versions_; // after 0, 1, ... calls returned
    std::set<std::string> seen_;
    std::vector<std::string> last_; // the last failures, beyond the first
    Report report_;
};

// Turns a tree into a string that is equal only for equal trees. A file "a" with inode 3 and bytes
// "hi" gives "(a=3[2:hi]/)". The inode number tells two names of one file from two files with
// equal bytes, and the length keeps note bytes from being read as structure.
std::string Explorer::keyOf(const TreeState &tree, int folder) const
{
    std::string key = "(";
    const auto names = tree.names.find(folder);
    if (names != tree.names.end()) {
        for (const auto &[name, id] : names->second) {
            key += name + '=' + std::to_string(id);
            if (trace_.inodes[std::size_t(id)].folder) {
                key += keyOf(tree, id);
            } else {
                const std::string &bytes = tree.bytes.at(id);
                key += '[' + std::to_string(bytes.size()) + ':' + bytes + ']';
            }
            key += '/';
        }
    }
    return key + ')';
}

// Creates the entries of one folder and calls itself for subfolders. The map of made inodes is
// shared by the whole recursion, so a file named in two different folders still becomes one file
// with two links.
void Explorer::build(const fs::path &at, int folder, const TreeState &tree,
                     std::map<int, fs::path> &made)
{
    const auto names = tree.names.find(folder);
    if (names == tree.names.end())
        return;
    for (const auto &[name, id] : names->second) {
        const fs::path path = at / name;
        const Inode &inode = trace_.inodes[std::size_t(id)];
        // An inode met before has a second name in this tree. A file gets a hard link, but a
        // folder cannot have one and stays under the first name only.
        if (const auto earlier = made.find(id); earlier != made.end()) {
            if (!inode.folder)
                fs::create_hard_link(earlier->second, path);
            continue;
        }
        made[id] = path;
        if (inode.folder) {
            fs::create_directory(path);
            build(path, id, tree, made);
        } else {
            std::ofstream(path, std::ios::binary) << tree.bytes.at(id);
        }
        // Owner and mode come after the content, so a folder without write permission can still be
        // filled first. The mode comes last because changing the owner can clear set-id bits.
        if (::lchown(path.c_str(), inode.uid, inode.gid) != 0
            || ::chmod(path.c_str(), inode.mode) != 0)
            throw std::runtime_error("cannot give " + path.string() + " its owner and mode");
    }
}

// Empties the root but keeps the root folder itself, so nothing of the previously checked state,
// or of what the next operation did to it, carries over.
void Explorer::materialize(const TreeState &tree)
{
    for (const auto &entry : fs::directory_iterator(root_))
        fs::remove_all(entry.path());
    std::map<int, fs::path> made;
    build(root_, trace_.root, tree, made);
}

// Reads each listed note twice: through the store, to learn whether it opens at all, and as raw
// bytes, which are what gets compared. A note the store cannot read is reported and still entered
// in the view.
View Explorer::observe(std::vector<std::string> &problems) const
{
    View view;
    for (const std::string &title : store::ListNoteTitles(folder_).strings()) {
        try {
            std::string text;
            store::ReadNoteText(folder_, title, text);
        } catch (const std::exception &error) {
            problems.push_back("the listed note \"" + title
                               + "\" does not read back: " + errorText(error));
        }
        // A title names its subfolders with backslashes.
        std::string path = store::NoteFileName(folder_, title);
        // Replacement starts behind the folder's own path, so only the title part changes: "a\b"
        // becomes "a/b".
        std::replace(path.begin() + std::ptrdiff_t(folder_.size()), path.end(), '\\', '/');
        view[title] = bytesOfFile(path);
    }
    return view;
}

// The prefix is a count, so the last operation done is at prefix - 1. Lost operations are printed
// counting from 1: index 2 appears as [3].
std::string Explorer::where(const CrashState &state) const
{
    std::string text = "crash after " + std::to_string(state.prefix) + " of "
                       + std::to_string(trace_.ops.size()) + " operations";
    if (state.prefix > 0)
        text += " (the last: " + trace_.ops[state.prefix - 1].call + ")";
    if (state.lost.empty())
        return text + ", nothing lost";
    text += ", lost:";
    for (const std::size_t at : state.lost)
        text += " [" + std::to_string(at + 1) + "] " + trace_.ops[at].call + ";";
    return text;
}

// The first failures go straight into the report. Later ones pass through last_, which drops its
// oldest entry when it grows beyond kLastShown; run() appends it at the end.
void Explorer::fail(const CrashState &state, const std::string &what)
{
    const std::string failure = what + "\n    " + where(state);
    if (report_.failures.size() < kFirstShown) {
        report_.failures.push_back(failure);
        return;
    }
    last_.push_back(failure);
    if (last_.size() > kLastShown)
        last_.erase(last_.begin());
}

// The note a "~" copy was made of ("plan" for "plan~" or "plan~2"), or empty.
std::string copiedNote(const std::string &title)
{
    // The search runs from the end, so "a~b~2" gives "a~b". "plan~x" gives nothing because only
    // digits may follow the mark, and "~2" gives nothing because no name precedes it.
    const std::size_t mark = title.rfind('~');
    if (mark == std::string::npos || mark == 0)
        return {};
    for (std::size_t at = mark + 1; at < title.size(); ++at) {
        if (title[at] < '0' || title[at] > '9')
            return {};
    }
    return title.substr(0, mark);
}

// Each entry of returns is the number of operations recorded when that call returned. With returns
// at 5 and 9, a prefix of 7 gives 1, and so does a prefix of exactly 5.
std::size_t Explorer::callsReturned(const CrashState &state) const
{
    std::size_t returned = 0;
    while (returned < trace_.returns.size() && trace_.returns[returned] <= state.prefix)
        ++returned;
    return returned;
}

// Judges one crash state in three steps: the notes that should exist, the extra ones that are
// listed, and, if both are in order, what the next operation makes of them. All problems of a
// state are joined into one failure.
void Explorer::check(const CrashState &state)
{
    const std::size_t returned = callsReturned(state);
    const View &before = versions_[returned];
    // Null once all calls have returned: no call is then under way whose result could also be
    // accepted.
    const View *after = returned + 1 < versions_.size() ? &versions_[returned + 1] : nullptr;

    materialize(state.tree);
    std::vector<std::string> problems;
    const View view = observe(problems);

    std::set<std::string> known;
    for (const auto &[title, bytes] : before)
        known.insert(title);
    // Titles of the later view are added so that a note the interrupted call was creating is
    // checked too.
    if (after != nullptr) {
        for (const auto &[title, bytes] : *after)
            known.insert(title);
    }
    // Collected from all versions, because a leftover may hold the bytes of a call other than the
    // interrupted one.
    std::set<std::string> versionBytes;
    for (const View &version : versions_) {
        for (const auto &[title, bytes] : version)
            versionBytes.insert(bytes);
    }

    for (const std::string &title : known) {
        const std::optional<std::string> has = find(view, title);
        const std::optional<std::string> old = find(before, title);
        const std::optional<std::string> now = after != nullptr ? find(*after, title) : old;
        // Absence counts as a value here: a missing note is right if it was missing before the
        // call or is missing after it.
        if (has == old || has == now)
            continue;
        // A note cut or mixed while another listed note holds its old bytes
        // whole; or none at its name while its own "~" copy does (Windows'
        // replace between its two renames).
        bool oldKept = false;
        bool oldInItsCopy = false;
        for (const auto &[other, bytes] : view) {
            oldKept = oldKept || (other != title && old && bytes == *old);
            oldInItsCopy = oldInItsCopy || (copiedNote(other) == title && old && bytes == *old);
        }
        // A damaged "plan" passes if any other listed note holds its old bytes, but a missing
        // "plan" passes only if "plan~" or a numbered copy such as "plan~2" does.
        if ((oldKept && has) || (oldInItsCopy && !has))
            continue;
        if (returned == trace_.returns.size())
            problems.push_back("the note \"" + title + "\" holds " + shown(has) + ", not "
                               + shown(now) + " that the returned calls left");
        else
            problems.push_back("the note \"" + title + "\" holds " + shown(has) + ", not its old "
                               + shown(old) + " nor its new " + shown(now));
    }
    std::vector<std::string> leftovers;
    for (const auto &[title, bytes] : view) {
        if (known.contains(title))
            continue;
        // During a call an extra note may be listed as long as it is a whole version of some note.
        // After the last return none may be.
        if (returned == trace_.returns.size())
            problems.push_back("the note \"" + title + "\" (" + shown(bytes)
                               + ") is listed after the call returned");
        else if (!versionBytes.contains(bytes))
            problems.push_back("the leftover note \"" + title + "\" holds " + shown(bytes)
                               + ", no whole version of any note");
        leftovers.push_back(title);
    }

    // Runs only on a state without problems so far, so a failure here belongs to the next
    // operation. It changes the tree on disk, which is why the view was taken before.
    if (problems.empty() && workload_.next) {
        try {
            workload_.next(folder_);
            std::vector<std::string> later;
            const View next = observe(later);
            for (const std::string &problem : later)
                problems.push_back("after the next operation, " + problem);
            for (const std::string &title : leftovers) {
                if (!next.contains(title))
                    continue;
                const std::string note = copiedNote(title);
                const std::optional<std::string> noteBytes = find(view, note);
                // A leftover may outlast the next operation only as a "~" copy whose note was
                // absent or held other bytes in the crash state. If "plan" already held the same
                // bytes as "plan~", or the title is no such copy, it should be gone.
                if (note.empty() || (noteBytes && *noteBytes == view.at(title)))
                    problems.push_back("the leftover note \"" + title + "\" ("
                                       + shown(view.at(title))
                                       + ") is still listed after the next operation");
            }
        } catch (const std::exception &error) {
            problems.push_back("the next operation fails: " + errorText(error));
        }
    }

    if (!problems.empty()) {
        // Counts states, not problems: a state with three problems adds one.
        ++report_.failed;
        std::string what;
        for (const std::string &problem : problems)
            what += (what.empty() ? "" : "; ") + problem;
        fail(state, what);
    }
}

// Set-up comes before recording, so what it creates belongs to the starting tree and cannot be
// lost in a crash. The recorded trace then yields the expected views, and only after that are
// crash states explored.
Report Explorer::run()
{
    if (workload_.setUp)
        workload_.setUp(root_);
    // The refusals stay in force while states are checked, so the next operation of each state
    // runs with the same capabilities as the recorded calls.
    refuseNamelessFiles(!workload_.namelessFiles);
    refuseExchange(!workload_.exchange);
    startRecording(root_);
    std::string failedCall;
    for (const auto &call : workload_.calls) {
        try {
            call(folder_);
        } catch (const std::exception &error) {
            failedCall = errorText(error);
        }
        markReturn();
        if (!failedCall.empty())
            break;
    }
    trace_ = stopRecording();
    // After a failed call there is no expected content to compare with, so the report names the
    // failure and no crash state is explored.
    if (!failedCall.empty()) {
        refuseNamelessFiles(false);
        refuseExchange(false);
        report_.failed = 1;
        report_.failures.push_back("a call of the workload failed: " + failedCall);
        return report_;
    }
    report_.operations = trace_.ops.size();

    std::vector<std::string> problems;
    // Version 0 is the tree with no operation done. The expected views go through the same
    // rebuilding and reading as the crash states, so both sides are compared alike.
    materialize(completeState(trace_, 0));
    versions_.push_back(observe(problems));
    for (const std::size_t end : trace_.returns) {
        materialize(completeState(trace_, end));
        versions_.push_back(observe(problems));
    }
    const Exploration exploration = exploreCrashStates(trace_, [this](const CrashState &state) {
        // The same tree is checked again where more calls have returned: it
        // must then hold more.
        if (!seen_.insert(std::to_string(callsReturned(state)) + keyOf(state.tree, trace_.root))
                 .second)
            return;
        ++report_.distinct;
        check(state);
    });
    report_.states = exploration.states;
    // At this point failures holds only the first few. With ten failed states, 1 to 4 and 7 to 10
    // are shown, and the dots between them stand for 5 and 6.
    if (report_.failed > report_.failures.size() + last_.size())
        report_.failures.push_back("...");
    report_.failures.insert(report_.failures.end(), last_.begin(), last_.end());
    report_.sampled = exploration.sampled;
    refuseNamelessFiles(false);
    refuseExchange(false);
    return report_;
}

// Remembers three environment variables and puts them back when destroyed. A variable that was not
// set is stored as an empty optional and unset again, not set to an empty value.
class Environment {
public:
    Environment()
    {
        for (const char *name : {"localappdata", "HOME", "XDG_DATA_HOME"}) {
            const char *value = std::getenv(name);
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~Environment()
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace

std::string Report::summary() const
{
    return std::to_string(operations) + " operations recorded, " + std::to_string(states)
           + " crash states explored" + (sampled ? " (some prefixes sampled)" : "") + ", "
           + std::to_string(distinct) + " of them distinct on disk and checked, "
           + std::to_string(failed) + " broke an invariant";
}

// The environment guard is created before localappdata is changed, so the old value returns on a
// normal end and on an exception alike.
Report explore(const Workload &workload)
{
    const Environment environment;
    // The process id keeps test processes running at the same time apart. The workload's name
    // becomes part of a folder name, so it must hold no slash.
    const fs::path root = fs::temp_directory_path()
                          / ("zimrel-crash-" + std::to_string(::getpid()) + "-" + workload.name);
    fs::remove_all(root);
    fs::create_directories(root);
    // Set explicitly because the umask decides the mode of a new folder, and other users must be
    // able to enter and list this one.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                              | fs::perms::others_read | fs::perms::others_exec);
    ::setenv("localappdata", root.c_str(), 1);
    Report report;
    try {
        report = Explorer(workload, root).run();
    } catch (...) {
        refuseNamelessFiles(false);
        fs::remove_all(root);
        throw;
    }
    fs::remove_all(root);
    return report;
}

// Needs an effective user of root. The group is changed first, because after giving up the user id
// the process may no longer change it.
void asNobody(const std::function<void()> &action)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("no user nobody");
    // Both ids are copied at once, since getpwnam may return static storage that a later lookup
    // overwrites.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    if (::setegid(gid) != 0 || ::seteuid(uid) != 0)
        throw std::runtime_error("cannot become nobody");
    // A changed user makes the process undumpable, and /proc/self root's:
    // the store links its nameless files through /proc/self/fd.
    ::prctl(PR_SET_DUMPABLE, 1);
    // Goes back in the opposite order, user first, also when the action throws. A destructor
    // should not throw, and continuing as the wrong user would distort whatever runs next, so a
    // failure aborts the process.
    struct Back {
        ~Back()
        {
            if (::seteuid(0) != 0 || ::setegid(0) != 0)
                std::abort();
            ::prctl(PR_SET_DUMPABLE, 1);
        }
    } back;
    action();
}

} // namespace crash
