#pragma once

#include "forms/Ending.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace forms {

class TForm;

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

    // Readies the desktop side: the names the desktop knows the program by
    // (`name` for the window class and the task bar, `desktopFileName` for its
    // desktop entry's file name, which ties the windows to the entry), its icon
    // (the pictures in the resource folder ":/MAINICON" when the program carries
    // them), and no quitting by Qt itself when a window closes: only Terminate
    // ends the application. From here on the desktop session's end, the platform's
    // request to quit, SIGTERM, SIGHUP and SIGINT and the window system's close
    // requests end it as Ending says.
    void Initialize(const std::string &name, const std::string &desktopFileName);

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

    // How the application ends, and what each of these does: Internal::Ending.
    void Terminate() { ending_->terminate(); }
    bool Terminated() const { return ending_->terminated(); }
    bool sessionEnds(bool mayAsk) { return ending_->sessionEnds(mayAsk); }
    bool unattended() const { return ending_->unattended(); }

    TForm *MainForm() const;
    int FormCount() const { return int(forms_.size()); }
    TForm *Forms(int index) const;

    // Caption of plain messages and of the error report. Until the program sets
    // it, the executable's name without extension.
    std::string Title;

private:
    struct Owned {
        std::unique_ptr<TForm> form;
        std::function<void()> forget; // clears the variable that held the window
    };

    void adopt(std::unique_ptr<TForm> form, std::function<void()> forget);

    std::unique_ptr<QApplication> qtApplication_;
    std::vector<Owned> forms_;
    std::unique_ptr<Internal::Ending> ending_;
};

// The one application object, or null before it is made and after its end.
extern TApplication *Application;

// Set by the program entry: every window must be built from its layout.
extern bool RequireDerivedFormResource;

} // namespace forms
