#include "app/KeptAside.h"

#include "app/Messages.h"
#include "store/EInOutError.h"
#include "store/NoteStore.h"

#include <QDateTime>

namespace app {

namespace {

std::string now()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH.mm.ss").toStdString();
}

} // namespace

std::string untitledTitle()
{
    return std::string(messages::untitledNote) + " (" + now() + ")";
}

std::string keepAside(const std::string &folder, const std::string &title, const std::string &text)
{
    const std::string beside = title + " (" + messages::unsavedVersion + ' ' + now() + ")";
    for (const std::string &candidate : {beside, untitledTitle()}) {
        try {
            // A file met under that title (another end's, in the same second)
            // is kept as a note of its own too.
            store::NoteStamp nothingLoaded;
            store::WriteNoteFile(folder, candidate, text, nothingLoaded, messages::unsavedVersion);
            return candidate;
        } catch (const store::EInOutError &) {
            // A title too long, a folder that takes nothing: the next one.
        }
    }
    return {};
}

} // namespace app
