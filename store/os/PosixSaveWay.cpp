/*
 * Picks the way of a save by ordered tests, where the first match wins.
 */
#include "store/os/PosixSaveWay.h"

namespace store::os {

SaveWay chooseSaveWay(const NoteFacts &note)
{
    if (!note.exists || note.link)
        return SaveWay::NewFile;
    if (!note.plainFile)
        return SaveWay::RefuseNotAFile;
    if (!note.writeBit)
        return SaveWay::RefuseReadOnly;
    // Only a writable plain file gets here; hard links rule out replacing it.
    if (!note.otherNames && note.accessCarried)
        return SaveWay::Replace;
    return note.readable ? SaveWay::InPlace : SaveWay::RefuseUnreadable;
}

} // namespace store::os
