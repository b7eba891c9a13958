#pragma once

#include <QObject>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;

namespace forms {

class TForm;

namespace Internal {
class CloseRequestFilter;
class EndSignals;
} // namespace Internal

// The application object: owns the windows, runs the event loop and ends the
// application. There is one, reachable as `Application` while it lives; the
// program entry makes it on its stack, so that its end (the windows destroyed
// in reverse order of creation, no close handler running) happens when the
// entry returns.
class TApplication {
public:
    // Makes the Qt application unless one exists already (tests make their own).
    TApplication(int &argc, char **argv);
    ~TApplication();

    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Readies the desktop side: the application's name for the desktop, its icon
    // (the pictures in the resource folder ":/MAINICON" when the program carries
    // them), and no quitting
    // by Qt itself when a window closes: only Terminate ends the application.
    // From here on the desktop session's end is handled (sessionEnds), SIGTERM
    // and SIGHUP end the application (endUnattended), and a close request for
    // the main window while a modal window blocks it closes the main window.
    void Initialize();

    // Creates a window of class T, hidden, owned by the application, into `form`.
    // The first window created is the main window. With RequireDerivedFormResource
    // set, a window whose class did not build its layout is refused.
    template <class T>
    void CreateForm(T *&form)
    {
        auto created = std::make_unique<T>();
        T *raw = created.get();
        adopt(std::move(created), [&form] { form = nullptr; });
        form = raw;
    }

    // Shows the main window and processes events until Terminate; then returns.
    void Run();

    // Ends the application: once the handler that asks has returned and the
    // events already waiting are handled, every running modal window closes
    // through its loop and Run returns. Each window is asked canEnd first; if
    // one refuses, nothing happens.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Asks every window, in creation order, whether the application may end now.
    bool canEnd();

    // The desktop session ends. When the session lets the program speak and
    // refuse (`mayAsk`), the windows are asked as by canEnd, with their dialogs,
    // and the answer says whether the application may end. Otherwise every
    // window keeps its work as in canEnd, but no dialog waits for an answer
    // (see unattended), and the answer is true: the session ends regardless.
    bool sessionEnds(bool mayAsk);

    // Ends the application with nobody to answer (the process was told to end):
    // every window keeps its work as in canEnd, no dialog waits for an answer
    // and the ones open close as with Escape; then the application ends as
    // after Terminate, whatever the windows answered.
    void endUnattended();

    // True while no dialog may wait for a user: a dialog then answers at once as
    // Escape would, without showing.
    bool unattended() const { return unattended_; }

    TForm *MainForm() const;
    int FormCount() const { return int(forms_.size()); }
    TForm *Forms(int index) const;

    // Caption of plain messages and of the error report. Until the program sets
    // it, the executable's name without extension.
    std::string Title;

private:
    friend class TForm;

    // Keeps a running event loop (the run loop, a modal window's loop) known to
    // the application for as long as the guard lives, so that Terminate can end
    // it. `application` may be null: then the guard does nothing.
    //
    // The toolkit runs and ends its own loops rather than QApplication::exec()
    // and QCoreApplication::exit(): the end must reach every modal window through
    // its own loop, so that it closes as a closing does (its close handler runs,
    // its result is Cancel), and only after the handler that asked has returned.
    // exit() would unwind the loops without either, and would end the Qt
    // application, which outlives this object (the tests make one after another).
    class LoopGuard {
    public:
        LoopGuard(TApplication *application, QEventLoop &loop);
        ~LoopGuard();
        LoopGuard(const LoopGuard &) = delete;
        LoopGuard &operator=(const LoopGuard &) = delete;

    private:
        TApplication *application_;
        QEventLoop *loop_;
    };

    struct Owned {
        std::unique_ptr<TForm> form;
        std::function<void()> forget; // clears the variable that held the window
    };

    void adopt(std::unique_ptr<TForm> form, std::function<void()> forget);
    void endLoops();
    // Asks every window canEnd, also after one refused, each in the event guard.
    void askEveryWindow();
    // A close request from the window system; true when it was taken.
    bool closeRequested(WId window);

    std::unique_ptr<QApplication> qtApplication_;
    std::vector<Owned> forms_;
    std::vector<QEventLoop *> loops_;
    QObject context_; // owns queued calls, so none outlives this object
    std::unique_ptr<Internal::EndSignals> endSignals_;
    std::unique_ptr<Internal::CloseRequestFilter> closeRequests_;
    bool terminated_ = false;
    bool unattended_ = false;
};

// The one application object, or null before it is made and after its end.
extern TApplication *Application;

// Set by the program entry: every window must be built from its layout.
extern bool RequireDerivedFormResource;

} // namespace forms
