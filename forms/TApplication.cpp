#include "forms/TApplication.h"

#include "forms/CloseRequestFilter.h"
#include "forms/EndSignals.h"
#include "forms/EventGuard.h"
#include "forms/MessageBox.h"
#include "forms/Pictures.h"
#include "forms/TForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QScopeGuard>
#include <QSessionManager>

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace forms {

TApplication *Application = nullptr;
bool RequireDerivedFormResource = false;

TApplication::TApplication(int &argc, char **argv)
{
    if (Application)
        throw std::logic_error("There is an application object already");
    if (!QCoreApplication::instance())
        qtApplication_ = std::make_unique<QApplication>(argc, argv);
    Title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    Application = this;
}

TApplication::~TApplication()
{
    if (closeRequests_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(closeRequests_.get());
    closeRequests_.reset();
    endSignals_.reset();
    while (!forms_.empty()) {
        Owned last = std::move(forms_.back());
        forms_.pop_back();
        // Hidden before it goes, and without a close event: no close handler runs.
        last.form->hide();
        last.form.reset();
        last.forget();
    }
    Application = nullptr;
}

void TApplication::Initialize()
{
    // The desktop knows the program by these names (window class, task bar); the
    // second is its desktop entry's file name, which ties the windows to the entry.
    QCoreApplication::setApplicationName(QStringLiteral("Zimrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zimrel.Zimrel"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The application icon: the pictures in the resource folder ":/MAINICON",
    // one per size, each named with its format's suffix.
    const QDir icons(QStringLiteral(":/MAINICON"));
    if (!icons.isEmpty(QDir::Files)) {
        QIcon icon;
        for (const QString &name : icons.entryList(QDir::Files))
            icon.addPixmap(QPixmap::fromImage(ReadPicture(icons.filePath(name))));
        QApplication::setWindowIcon(icon);
    }

#if QT_CONFIG(sessionmanager)
    // The desktop session ending asks the windows like any other way out, so a
    // window can keep its work (or refuse to end when it cannot and may say so).
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &context_,
                     [this](QSessionManager &manager) {
                         const bool mayAsk = manager.allowsInteraction();
                         bool mayEnd = true;
                         RunGuarded([this, mayAsk, &mayEnd] { mayEnd = SessionEnds(mayAsk); });
                         if (mayAsk) {
                             manager.release();
                             if (!mayEnd)
                                 manager.cancel();
                         }
                     });
#endif
    if (!endSignals_) {
        endSignals_ = std::make_unique<Internal::EndSignals>(
            [this] { RunGuarded([this] { EndUnattended(); }); });
    }
    if (!closeRequests_) {
        closeRequests_ = std::make_unique<Internal::CloseRequestFilter>(
            [this](WId window) { return closeRequested(window); });
        QCoreApplication::instance()->installNativeEventFilter(closeRequests_.get());
    }
}

bool TApplication::closeRequested(WId window)
{
    // Only the main window's: closing it from outside (its task bar entry, its
    // close box) ends the application even while a modal window blocks it; that
    // window then closes through its own loop. Every other request goes to Qt,
    // which drops those for blocked windows.
    TForm *main = MainForm();
    if (!main || main->internalWinId() != window)
        return false;
    QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || modal == main->windowHandle())
        return false;
    QMetaObject::invokeMethod(
        &context_, [main] { RunGuarded([main] { main->Close(); }); }, Qt::QueuedConnection);
    return true;
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    if (RequireDerivedFormResource && !form->LayoutLoaded())
        throw std::logic_error("Window class without its layout");
    forms_.push_back({std::move(form), std::move(forget)});
}

TForm *TApplication::MainForm() const
{
    return forms_.empty() ? nullptr : forms_.front().form.get();
}

TForm *TApplication::Forms(int index) const
{
    return forms_.at(std::size_t(index)).form.get();
}

void TApplication::Run()
{
    if (TForm *main = MainForm())
        main->Show();
    if (terminated_)
        return;
    QEventLoop loop;
    EnterLoop(&loop);
    loop.exec();
    LeaveLoop(&loop);
}

bool TApplication::CanEnd()
{
    for (const Owned &owned : forms_) {
        if (!owned.form->CanEnd())
            return false;
    }
    return true;
}

void TApplication::askEveryWindow()
{
    for (const Owned &owned : forms_)
        RunGuarded([&owned] { owned.form->CanEnd(); });
}

bool TApplication::SessionEnds(bool mayAsk)
{
    if (mayAsk)
        return CanEnd();
    const bool wasUnattended = std::exchange(unattended_, true);
    const auto restore = qScopeGuard([this, wasUnattended] { unattended_ = wasUnattended; });
    askEveryWindow();
    return true;
}

void TApplication::EndUnattended()
{
    unattended_ = true;
    if (!terminated_) {
        askEveryWindow();
        terminated_ = true;
        QMetaObject::invokeMethod(&context_, [this] { endLoops(); }, Qt::QueuedConnection);
    }
    // A dialog waiting for an answer would hold the loop under it open.
    Internal::DismissMessageBoxes();
}

void TApplication::Terminate()
{
    if (terminated_ || !CanEnd())
        return;
    terminated_ = true;
    // Queued, so that the handler that asked and the events already waiting
    // are handled first.
    QMetaObject::invokeMethod(&context_, [this] { endLoops(); }, Qt::QueuedConnection);
}

void TApplication::endLoops()
{
    for (QEventLoop *loop : loops_)
        loop->exit(0);
}

void TApplication::EnterLoop(QEventLoop *loop)
{
    loops_.push_back(loop);
}

void TApplication::LeaveLoop(QEventLoop *loop)
{
    loops_.erase(std::remove(loops_.begin(), loops_.end(), loop), loops_.end());
}

} // namespace forms
