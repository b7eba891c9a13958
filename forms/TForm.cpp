#include "forms/TForm.h"

#include "forms/Ending.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace forms {

TForm::TForm(QWidget *parent) : QMainWindow(parent) {}

TForm::~TForm() = default;

void TForm::Loaded()
{
    layoutLoaded_ = true;
    const QSize client = size();
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(client.width(), client.height() + menuHeight);
}

bool TForm::isMainForm() const
{
    return Application && Application->MainForm() == this;
}

std::string TForm::Caption() const
{
    QString title = windowTitle();
    title.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
    return title.toStdString();
}

void TForm::setCaption(const std::string &caption)
{
    // Qt reads "[*]" in a title as the place of a modified mark; doubled it shows.
    QString title = QString::fromStdString(caption);
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}

void TForm::Show()
{
    if (isVisible()) {
        if (isMinimized())
            showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void TForm::centreOnScreen()
{
    QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    const QRect area = where->availableGeometry();
    const QSize outer = frameGeometry().size();
    // A window larger than the free area (a small screen, a large scale)
    // starts at its top left: centred, its title bar would lie out of reach
    // above the screen, and the window could not be moved by it.
    const QPoint corner(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                        area.y() + std::max(0, (area.height() - outer.height()) / 2));
    move(corner);
    // An X11 window manager frames a window only once it is first shown:
    // until then a place given is taken for the inside's, and the title bar
    // would come above it. Given as the frame's, the title bar comes there.
    if (frameGeometry() == geometry() && windowHandle())
        windowHandle()->setFramePosition(corner);
}

void TForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The desktop's own show events (a window restored) are no new showing.
    if (event->spontaneous())
        return;
    centreOnScreen();
    if (OnShow)
        runGuarded([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent *event)
{
    // Qt must not close or hide on its own: Close decides what a closing does.
    event->ignore();
    runGuarded([this] { Close(); });
}

void TForm::Close()
{
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    TCloseAction action = isMainForm() ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        hide();
        break;
    case caFree:
        // Windows live until the application ends; only the main window's
        // release means something: the end of the application.
        if (isMainForm() && Application)
            Application->Terminate();
        else
            hide();
        break;
    }
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->exit(0);
}

TModalResult TForm::ShowModal()
{
    if (isVisible() || !isEnabled() || modal_)
        throw std::logic_error("Cannot make a visible or modal window modal");

    QWidget *previous = QApplication::activeWindow();

    modal_ = true;
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();

    QEventLoop loop;
    modalLoop_ = &loop;
    std::optional<Internal::LoopGuard> running(std::in_place, loop);
    for (;;) {
        // A loop that cannot run (Qt itself is quitting) counts as a closing.
        if (modalResult_ == mrNone && !running->ended() && loop.exec(QEventLoop::DialogExec) < 0)
            modalResult_ = mrCancel;
        if (running->ended())
            modalResult_ = mrCancel;
        if (modalResult_ == mrNone)
            continue;
        TCloseAction action = caHide;
        if (OnClose)
            runGuarded([this, &action] { OnClose(this, action); });
        if (action != caNone || running->ended())
            break;
        modalResult_ = mrNone;
    }
    running.reset();
    modalLoop_ = nullptr;
    modal_ = false;

    hide();
    setWindowModality(Qt::NonModal);
    if (previous && previous->isVisible())
        previous->activateWindow();
    return modalResult_;
}

} // namespace forms
