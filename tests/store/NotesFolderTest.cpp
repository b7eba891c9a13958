/*
 * Gives each test its own folder tree under a random name and removes it afterwards. Fixture calls
 * take '/'-separated names below the notes folder and reach the disk directly, so what the store
 * wrote is checked without the store. The free functions drive the store itself, and ScopedEnv
 * changes process-wide variables until its scope ends.
 */
#include "NotesFolderTest.h"

#include "store/NoteStore.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

NotesFolderTest::NotesFolderTest()
{
    std::random_device random;
    root_ = fs::temp_directory_path() / ("zimrel-store-" + std::to_string(random()));
    // Makes only the parent: the notes folder itself is absent until put() or a save creates it.
    fs::create_directories(root_);
}

NotesFolderTest::~NotesFolderTest()
{
    // Permission tests leave read-only folders behind; open them up to remove them.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Changing permissions follows a link, which could alter a target outside the tree. A
        // folder is opened up here before the increment descends into it.
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(root_, error);
}

std::string NotesFolderTest::folder() const
{
    return notesPath().string() + static_cast<char>(fs::path::preferred_separator);
}

void NotesFolderTest::put(const std::string &relative, const std::string &bytes)
{
    const fs::path path = notesPath() / fs::path(relative).make_preferred();
    if (relative.ends_with('/')) {
        fs::create_directories(path);
        return;
    }
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the store looks. Binary mode keeps "\r\n" as given.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string NotesFolderTest::bytesOf(const std::string &relative) const
{
    // A file that can't be opened gives "", just as an empty one does.
    std::ifstream file(notesPath() / fs::path(relative).make_preferred(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::set<std::string> NotesFolderTest::namesIn(const std::string &relative) const
{
    std::set<std::string> names;
    // Throws when the folder is missing, so an empty set means a folder that exists.
    for (const fs::directory_entry &entry : fs::directory_iterator(notesPath() / relative))
        names.insert(entry.path().filename().string());
    return names;
}

std::string NotesFolderTest::loadedText(const std::string &title) const
{
    // The "::" is needed: the member's name hides the free function.
    return ::loadedText(folder(), title);
}

void hideFolder([[maybe_unused]] const fs::path &folder)
{
#ifdef _WIN32
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
}

std::string loadedText(const std::string &folder, const std::string &title)
{
    std::string text;
    store::ReadNoteText(folder, title, text);
    return text;
}

void deleteNote(const std::string &folder, const std::string &title)
{
    store::NoteStamp loaded;
    std::string text;
    try {
        store::ReadNoteFile(folder, title, text, loaded);
    } catch (const store::EInOutError &) {
        // Nothing read: the delete meets whatever is there as it stands.
    }
    store::DeleteNoteFile(folder, title, loaded, "conflict");
}

// Exceptions of other types pass through and fail the test.
int errorCodeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const store::EInOutError &error) {
        return error.code();
    }
    return 0;
}

ScopedEnv::ScopedEnv(std::string name, const char *value) : name_(std::move(name))
{
    // Copied now, because changing the variable may invalidate the pointer.
    if (const char *old = std::getenv(name_.c_str())) {
        hadValue_ = true;
        oldValue_ = old;
    }
#ifdef _WIN32
    // On Windows an empty value removes the variable.
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv(name_.c_str(), value, 1);
    else
        unsetenv(name_.c_str());
#endif
}

ScopedEnv::~ScopedEnv()
{
#ifdef _WIN32
    _putenv_s(name_.c_str(), hadValue_ ? oldValue_.c_str() : "");
#else
    // The flag tells a variable that was set but empty from one that was absent.
    if (hadValue_)
        setenv(name_.c_str(), oldValue_.c_str(), 1);
    else
        unsetenv(name_.c_str());
#endif
}
