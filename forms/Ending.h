#pragma once

#include <QObject>
#include <QWindow>

#include <memory>
#include <vector>

class QEventLoop;

namespace forms {

class TApplication;

namespace Internal {

class CloseRequestFilter;
class EndSignals;
class Ending;

// Keeps a running nested loop (the run loop, a modal window's, a message box's)
// known to the ending for as long as the guard lives, so that the end can
// leave it. Without an application object it does nothing.
class LoopGuard {
public:
    // A question (a message box) waits for a user's answer: only the unattended
    // end leaves its loop. Every other loop is left by any end.
    enum Waits { ForTheEnd, ForAnAnswer };

    explicit LoopGuard(QEventLoop &loop, Waits waits = ForTheEnd);
    ~LoopGuard();
    LoopGuard(const LoopGuard &) = delete;
    LoopGuard &operator=(const LoopGuard &) = delete;

    // True once the application ends: the loop's window then closes.
    bool ended() const;

private:
    Ending *ending_;
    QEventLoop *loop_;
};

// How the application ends. The ways in:
// - terminate (TApplication::Terminate: the main window's closing, the exit
//   command): every window is asked canEnd, in creation order; the first
//   refusal keeps the application running, and the windows after it are not
//   asked.
// - sessionEnds (the desktop session ends). When the session lets the program
//   speak and refuse, the windows are asked as by terminate, with their
//   dialogs, and the answer goes back to the session. Otherwise each window
//   keeps its work unattended and the answer is yes. Either way the application
//   itself goes on until the session ends the process.
// - endUnattended (SIGTERM or SIGHUP): each window keeps its work unattended,
//   then the application ends whatever they answered.
// - A close request from the window system for the main window while a modal
//   window blocks it: the main window's Close, as when nothing blocks it.
// Unattended, no dialog waits for a user: a message box answers at once as
// Escape would, without showing, and the unattended end closes the open ones so
// at once.
// Once the application ends, and the handler that asked has returned and the
// events already waiting are handled, every running loop is left: a modal
// window closes through its own loop (its close handler runs, its result is
// Cancel), and the run loop returns. A message box open then still waits for
// its answer, unless the end is unattended.
//
// The toolkit runs and leaves its own loops rather than QApplication::exec()
// and QCoreApplication::exit(): exit() would unwind the loops without the
// closings and before the handler that asked has returned, and would end the Qt
// application, which outlives the application object (tests make one after
// another).
class Ending {
public:
    explicit Ending(TApplication &application);
    ~Ending();

    Ending(const Ending &) = delete;
    Ending &operator=(const Ending &) = delete;

    // The application's ending, or null when there is no application object.
    static Ending *current();

    // From here on the session's end, the end signals and the close requests
    // come here.
    void watch();

    void terminate();
    bool terminated() const { return terminated_; }
    bool sessionEnds(bool mayAsk);
    bool unattended() const { return unattended_; }

private:
    friend class LoopGuard;

    struct Loop {
        QEventLoop *loop;
        LoopGuard::Waits waits;
    };

    void endUnattended();
    bool canEnd();
    // Asks every window canEnd, also after one refused, each in the event guard.
    void askEveryWindow();
    void end();
    // Leaves the running loops that wait as `which` says.
    void leaveLoops(LoopGuard::Waits which);
    bool closeRequested(WId window);

    TApplication &application_;
    std::vector<Loop> loops_;
    QObject context_; // owns queued calls, so none outlives this object
    std::unique_ptr<EndSignals> endSignals_;
    std::unique_ptr<CloseRequestFilter> closeRequests_;
    bool terminated_ = false;
    bool unattended_ = false;
};

} // namespace Internal
} // namespace forms
