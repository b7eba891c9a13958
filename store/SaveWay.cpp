#include "store/SaveWay.h"

namespace store {

SaveWay chooseSaveWay(const WhatStands &note, const os::Capabilities &can)
{
    if (!note.exists || note.link)
        return SaveWay::NewFile;
    if (!note.plainFile)
        return SaveWay::RefuseNotAFile;
    if (note.readOnly)
        return SaveWay::RefuseReadOnly;
    // Where nothing can be written in place, the replace keeps what the
    // system carries over itself, and no more. Windows carries a note's
    // attributes and security over with the replace, so only its other names
    // send it in place there.
    if (!can.inPlace || (!note.otherNames && note.accessCarried))
        return SaveWay::Replace;
    return note.readable ? SaveWay::InPlace : SaveWay::RefuseUnreadable;
}

} // namespace store
