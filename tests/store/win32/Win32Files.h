#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Plain Windows file calls for the Windows-only store tests: what the store's
// results are checked against, independent of the store's own code.
namespace win32test {

std::wstring widen(const std::string &utf8);
std::string narrow(const std::wstring &utf16);

void writeBytes(const std::wstring &path, const std::string &bytes);
std::string readBytes(const std::wstring &path);
bool exists(const std::wstring &path);
DWORD attributesOf(const std::wstring &path);
void setAttributes(const std::wstring &path, DWORD attributes);
// The names in `folder` as the file system spells them, "." and ".." left out.
std::vector<std::wstring> namesIn(const std::wstring &folder);
// Deletes `path` and everything below it, read-only files included.
void removeTree(const std::wstring &path);

// Whether the tests run under Wine rather than on Windows.
bool runsUnderWine();

// The notes folder (ending in a backslash) of one of the folders that ctest
// had the host make before the cases ran (tests/store/win32/MakeHostFolders.cmake),
// or empty where none were made (on Windows).
std::wstring hostFolder(const std::wstring &name);

// A new empty folder under the system's temporary folder, removed with all it
// holds at the end of the test; `notes()` is the notes folder inside it, not yet
// created, in the form the store takes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::wstring &path() const { return path_; } // ends in a backslash
    std::wstring notesPath() const { return path_ + L"Zimrel\\"; }
    std::string notes() const { return narrow(notesPath()); }

private:
    std::wstring path_;
};

// Sets (or with nullptr removes) an environment variable until the end of the
// scope, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t *name, const wchar_t *value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    std::wstring name_;
    bool hadValue_ = false;
    std::wstring oldValue_;
};

} // namespace win32test
