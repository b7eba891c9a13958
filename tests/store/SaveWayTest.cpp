// The way a save takes, from what stands at the note's name and from what
// the file system can do: for every combination of both, the way chosen
// never asks for what the note or the file system does not allow, and every
// way is the way of some note.
#include "store/SaveWay.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using store::SaveWay;
using store::WhatStands;

constexpr int kNoteFacts = 7;
constexpr int kCapabilities = 5;

WhatStands noteOf(unsigned bits)
{
    WhatStands note;
    bool *const facts[kNoteFacts] = {&note.exists,   &note.link,       &note.plainFile,
                                     &note.readOnly, &note.otherNames, &note.accessCarried,
                                     &note.readable};
    for (int fact = 0; fact < kNoteFacts; ++fact)
        *facts[fact] = (bits >> fact & 1) != 0;
    return note;
}

store::os::Capabilities capabilitiesOf(unsigned bits)
{
    store::os::Capabilities can;
    bool *const abilities[kCapabilities] = {&can.namelessFiles, &can.exchange,
                                            &can.replaceKeepingBackup, &can.secondNames,
                                            &can.inPlace};
    for (int ability = 0; ability < kCapabilities; ++ability)
        *abilities[ability] = (bits >> ability & 1) != 0;
    return can;
}

TEST(SaveWay, NeverAsksForWhatTheNoteOrTheFileSystemDoesNotAllow)
{
    std::set<int> chosen;
    for (unsigned facts = 0; facts < 1u << kNoteFacts; ++facts) {
        const WhatStands note = noteOf(facts);
        for (unsigned abilities = 0; abilities < 1u << kCapabilities; ++abilities) {
            const store::os::Capabilities can = capabilitiesOf(abilities);
            const SaveWay way = store::chooseSaveWay(note, can);
            chosen.insert(int(way));
            SCOPED_TRACE(testing::Message() << "facts " << facts << ", abilities " << abilities);
            const bool replacesAFile = way == SaveWay::Replace || way == SaveWay::InPlace;
            // Nothing there, or a link another program put there: a new file,
            // whatever else is true of the name.
            EXPECT_EQ(way == SaveWay::NewFile, !note.exists || note.link);
            if (replacesAFile) {
                // A folder, a device or a read-only note is never written.
                EXPECT_TRUE(note.plainFile);
                EXPECT_FALSE(note.readOnly);
            }
            // In place only where the file system can and a new file cannot
            // keep the note's names or access, and only with its old bytes
            // at hand for the copy.
            if (way == SaveWay::InPlace) {
                EXPECT_TRUE(can.inPlace);
                EXPECT_TRUE(note.otherNames || !note.accessCarried);
                EXPECT_TRUE(note.readable);
            }
            // A replace where the file system could write in place loses
            // nothing: no other names, the access carried.
            if (way == SaveWay::Replace && can.inPlace) {
                EXPECT_FALSE(note.otherNames);
                EXPECT_TRUE(note.accessCarried);
            }
            if (way == SaveWay::RefuseUnreadable) {
                EXPECT_TRUE(can.inPlace);
                EXPECT_FALSE(note.readable);
            }
        }
    }
    EXPECT_EQ(chosen.size(), std::size_t(store::kSaveWays)) << "a way that no note takes";
}

} // namespace
