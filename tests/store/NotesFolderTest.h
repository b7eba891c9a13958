#pragma once

#include "store/EInOutError.h"
#include "store/NoteReading.h"
#include "store/NoteStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A fresh notes folder under the system's temporary folder for every test.
// Fixtures use std::filesystem only, so the cases run on every platform.
class NotesFolderTest : public ::testing::Test {
protected:
    NotesFolderTest();
    ~NotesFolderTest() override;

    // The temporary folder that holds the notes folder "Zimrel".
    const std::filesystem::path &root() const { return root_; }
    // The notes folder as the store takes it: ending in a separator.
    std::string folder() const;
    std::filesystem::path notesPath() const { return root_ / "Zimrel"; }

    // Creates `relative` (with '/' between names) under the notes folder with
    // `bytes`; a name ending in '/' creates a folder.
    void put(const std::string &relative, const std::string &bytes = "x");
    std::string bytesOf(const std::string &relative) const;
    // The names in a folder under the notes folder: shows leftovers of a save.
    std::set<std::string> namesIn(const std::string &relative = "") const;

    // What the note window holds: every line followed by CR LF.
    std::string loadedText(const std::string &title) const;

private:
    std::filesystem::path root_;
};

// Hides a folder the way the platform hides folders (a dot name is enough on
// POSIX; Windows needs the attribute).
void hideFolder(const std::filesystem::path &folder);

// What the note window holds of the note `title` in `folder`: every line
// followed by CR LF.
std::string loadedText(const std::string &folder, const std::string &title);

// Deletes the note `title` as the note window does: read first (where it can
// be), then deleted as read.
void deleteNote(const std::string &folder, const std::string &title);

// The code of the EInOutError that `action` throws, or 0 when it throws none.
int errorCodeOf(const std::function<void()> &action);

// Sets or (with nullptr) removes an environment variable for the rest of the
// test, restoring the old value when it goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string oldValue_;
};
