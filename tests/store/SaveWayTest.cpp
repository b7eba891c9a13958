// The way a save takes (replace, in place, refuse), from what the note is:
// one row for each way, and every way has its row.
#ifndef _WIN32
#include "store/os/PosixSaveWay.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using store::os::NoteFacts;
using store::os::SaveWay;

struct WayCase {
    const char *name;
    NoteFacts note;
    SaveWay way;
};

void PrintTo(const WayCase &c, std::ostream *out)
{
    *out << c.name;
}

// Every row of the table except NoNoteYet starts from this note: the defaults of NoteFacts with
// only `exists` set. A changed default there therefore changes what those rows test.
NoteFacts existing()
{
    NoteFacts note;
    note.exists = true;
    return note;
}

// Takes the note by value and returns the changed copy, so calls nest to alter several facts:
// with(with(existing(), link, true), plainFile, false) is a link that is no plain file.
NoteFacts with(NoteFacts note, bool NoteFacts::*fact, bool value)
{
    note.*fact = value;
    return note;
}

// Rows with two facts pin which one decides: a link wins over not being a plain file, and a
// missing write bit wins over a second name. Being unreadable refuses the save only together with
// a second name; alone it still gives Replace.
const WayCase kWays[] = {
    {"NoNoteYet", NoteFacts{}, SaveWay::NewFile},
    {"LinkPutInItsPlace", with(existing(), &NoteFacts::link, true), SaveWay::NewFile},
    {"LinkPutInPlaceOfAFolder",
     with(with(existing(), &NoteFacts::link, true), &NoteFacts::plainFile, false),
     SaveWay::NewFile},
    {"PlainNote", existing(), SaveWay::Replace},
    {"SecondName", with(existing(), &NoteFacts::otherNames, true), SaveWay::InPlace},
    {"AccessANewFileCannotTake", with(existing(), &NoteFacts::accessCarried, false),
     SaveWay::InPlace},
    {"FolderOrDevice", with(existing(), &NoteFacts::plainFile, false), SaveWay::RefuseNotAFile},
    {"NoWriteBit", with(existing(), &NoteFacts::writeBit, false), SaveWay::RefuseReadOnly},
    {"NoWriteBitAndSecondName",
     with(with(existing(), &NoteFacts::writeBit, false), &NoteFacts::otherNames, true),
     SaveWay::RefuseReadOnly},
    {"SecondNameNotReadable",
     with(with(existing(), &NoteFacts::otherNames, true), &NoteFacts::readable, false),
     SaveWay::RefuseUnreadable},
    {"NotReadableButReplaced", with(existing(), &NoteFacts::readable, false), SaveWay::Replace},
};

class SaveWayTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(SaveWayTest, ChosenFromWhatTheNoteIs)
{
    EXPECT_EQ(int(store::os::chooseSaveWay(GetParam().note)), int(GetParam().way));
}

INSTANTIATE_TEST_SUITE_P(Table, SaveWayTest, ::testing::ValuesIn(kWays),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveWayTable, ListsEveryWay)
{
    // The set folds rows that share a way: the eleven rows give six distinct ways, which must
    // equal kSaveWays. A way added to that count fails here until a row expects it.
    std::set<int> ways;
    for (const WayCase &c : kWays)
        ways.insert(int(c.way));
    EXPECT_EQ(ways.size(), std::size_t(store::os::kSaveWays));
}

} // namespace
#endif
