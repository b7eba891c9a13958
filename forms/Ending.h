#pragma once

#include <QObject>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

class QEventLoop;

namespace forms {

class TApplication;

namespace Internal {

class CloseRequestFilter;
class EndSignals;
class QuitRequests;
class Ending;

// Keeps a running nested loop (the run loop, a modal window's, a message box's,
// a drag's) known to the ending for as long as the guard lives, so that the
// end can leave it. Without an application object it does nothing.
class LoopGuard {
public:
    explicit LoopGuard(QEventLoop &loop);
    // A loop that is not ours to exit, such as a drag's, which Qt runs until
    // the drop: `leave` makes it return.
    explicit LoopGuard(std::function<void()> leave);
    ~LoopGuard();
    LoopGuard(const LoopGuard &) = delete;
    LoopGuard &operator=(const LoopGuard &) = delete;

    // True once the application ends: the loop's window then closes.
    bool ended() const;

private:
    Ending *ending_;
};

// Runs the handling of an event in which Qt may start a drag (a text control's
// mouse move): the drag's loop then runs inside it until the drop. The end
// cancels that drag, and once the application ends no drag starts.
void handleWhereADragMayStart(const std::function<void()> &handling);

// How the application ends. The ways in:
// - terminate (TApplication::Terminate: the main window's closing, the exit
//   command): every window is asked canEnd, in creation order; the first
//   refusal keeps the application running, and the windows after it are not
//   asked.
// - sessionEnds (the desktop session is about to end). When the session lets
//   the program speak and refuse, the windows are asked as by terminate, with
//   their dialogs, and the answer goes back to the session. Otherwise each
//   window keeps its work unattended and the answer is yes. Either way the
//   application itself goes on until the session ends it.
// - endUnattended: the end signals (SIGTERM, SIGHUP, SIGINT) and the
//   platform's own request to quit (QEvent::Quit: the session manager's last
//   word on X11, WM_ENDSESSION on Windows), which Qt would otherwise answer by
//   closing windows one by one until the first that stays. Each window keeps
//   its work unattended, then the application ends whatever they answered.
// - A close request from the window system for the main window while a modal
//   window blocks it: the main window's Close, as when nothing blocks it.
// One end at a time: a terminate or a session's question that comes while the
// windows are being asked (a close box clicked again under a question of
// canEnd) is dropped; the session gets no. An unattended end is never dropped.
// Unattended, no dialog waits for a user: a message box answers at once as
// Escape would, without showing.
// Once the application ends, and the handler that asked has returned and the
// events already waiting are handled, every running loop is left: a modal
// window closes through its own loop (its close handler runs, its result is
// Cancel), a message box as Escape would close it (a question open then, such
// as the exit question, can no longer stop the end), a drag is cancelled, and
// the run loop returns. From then on the end signals are swallowed until the
// process exits, so that one arriving during the teardown cannot kill it.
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
        const LoopGuard *guard;
        std::function<void()> leave;
    };

    void endUnattended();
    // Asks every window canEnd, in order, up to the first refusal.
    bool canEnd();
    // Asks every window canEnd, also after one refused, each in the event guard.
    void askEveryWindow();
    void end();
    void leaveLoops();
    bool closeRequested(WId window);

    TApplication &application_;
    std::vector<Loop> loops_;
    QObject context_; // owns queued calls, so none outlives this object
    std::unique_ptr<EndSignals> endSignals_;
    std::unique_ptr<CloseRequestFilter> closeRequests_;
    std::unique_ptr<QuitRequests> quitRequests_;
    bool terminated_ = false;
    bool unattended_ = false;
    bool asking_ = false; // the windows are being asked canEnd
};

} // namespace Internal
} // namespace forms
