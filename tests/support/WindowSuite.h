#pragma once

#include "TempNotesFolder.h"

#include "forms/TApplication.h"

#include <QObject>

#include <memory>

namespace support {

// What the suites of the windows share. Every case gets a notes folder of its
// own and starts with no dialog seen; after it the program it started goes
// first, then the folder, and a dialog left unanswered or an answer left unused
// fails it (verifyNoDialogsLeft), so that one failing case never spills into the
// next. A suite derives from this and says in startCase() what each case
// starts with; the Qt Test slots init() and cleanup() are this class's.
class WindowSuite : public QObject {
    Q_OBJECT

protected:
    // The case's notes folder; a case may replace it with another.
    std::unique_ptr<TempNotesFolder> notes_;
    // The program the case started (startProgram()), if it started one.
    std::unique_ptr<forms::TApplication> application_;

    // Runs at the end of init(), once the case's notes folder exists.
    virtual void startCase() {}
    // Runs in cleanup() after the program is gone, before the notes folder goes.
    virtual void endCase() {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

} // namespace support
