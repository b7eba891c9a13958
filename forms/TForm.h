#pragma once

#include "forms/TCloseAction.h"
#include "forms/TModalResult.h"

#include <QMainWindow>

#include <functional>
#include <string>

class QEventLoop;

namespace forms {

// A window. Window classes derive from it and from their layout's generated
// Ui class, build the layout in their constructor and then call Loaded.
// Layouts are QMainWindow forms: the size a layout gives is the client area,
// below the menu bar if there is one; controls sit at fixed positions.
//
// Closing (close box, Alt+F4, the system menu, Close) goes one way:
// - a window shown modally only gets ModalResult mrCancel; its modal loop then
//   runs OnClose (with caHide) once the running handler has returned;
// - otherwise OnClose runs with caFree for the main window, caHide for others,
//   and the action is carried out: caFree on the main window ends the
//   application (Application->Terminate), caHide hides, caNone keeps it open.
// Every window is centred on its screen's free area each time it is shown,
// never with its title bar out of that area.
class TForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // Makes the window visible and brings it to the front; a visible window is
    // only brought to the front. Returns at once.
    void Show();

    // Shows the window modally: no other window takes input until it is closed.
    // Returns ModalResult, which is mrCancel for every closing but a handler's
    // own SetModalResult. Asking this of a visible or modal window is an error.
    TModalResult ShowModal();

    void Close();

    TModalResult ModalResult() const { return modalResult_; }
    // A result other than mrNone on a modal window ends its modal loop once the
    // running handler has returned.
    void SetModalResult(TModalResult result);

    std::string Caption() const;
    void setCaption(const std::string &caption);

    // Asked before the application ends (the exit question, the main window's
    // closing, the desktop session ending, the end signals, the platform's
    // request to quit; not Abort in the error report). A window that holds work
    // saves it here and answers false when it could not, which keeps the
    // application running; where nobody can be asked (Application->unattended())
    // it keeps what it can without a word, and nothing keeps the application
    // running. It may be asked more than once. The default has nothing to keep.
    virtual bool canEnd() { return true; }

    // Event handlers, run through the event guard. OnShow runs each time the
    // window becomes visible, before the user can type; OnClose as said above.
    std::function<void(QObject *Sender)> OnShow;
    std::function<void(QObject *Sender, TCloseAction &CloseAction)> OnClose;

    bool layoutLoaded() const { return layoutLoaded_; }

protected:
    // Called by a window class right after building its layout: fixes the
    // client size the layout gave and marks the window as built from a layout.
    void Loaded();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool isMainForm() const;
    void centreOnScreen();

    bool layoutLoaded_ = false;
    bool modal_ = false;
    TModalResult modalResult_ = mrNone;
    QEventLoop *modalLoop_ = nullptr;
};

} // namespace forms
