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
            icon.addPixmap(QPixmap::fromImage(readPicture(icons.filePath(name))));
        QApplication::setWindowIcon(icon);
    }

#if QT_CONFIG(sessionmanager)
    // The desktop session ending asks the windows like any other way out, so a
    // window can keep its work (or refuse to end when it cannot and may say so).
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &context_,
                     [this](QSessionManager &manager) {
                         const bool mayAsk = manager.allowsInteraction();
                         bool mayEnd = true;
                         runGuarded([this, mayAsk, &mayEnd] { mayEnd = sessionEnds(mayAsk); });
                         if (mayAsk) {
                             manager.release();
                             if (!mayEnd)
                                 manager.cancel();
                         }
                     });
#endif
    if (!endSignals_) {
        endSignals_ = std::make_unique<Internal::EndSignals>(
            [this] { runGuarded([this] { endUnattended(); }); });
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
        &context_, [main] { runGuarded([main] { main->Close(); }); }, Qt::QueuedConnection);
    return true;
}

void TApplication::adopt(std::unique_ptr<TForm> form, std::function<void()> forget)
{
    if (RequireDerivedFormResource && !form->layoutLoaded())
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
    const LoopGuard running(this, loop);
    loop.exec();
}

bool TApplication::canEnd()
{
    for (const Owned &owned : forms_) {
        if (!owned.form->canEnd())
            return false;
    }
    return true;
}

void TApplication::askEveryWindow()
{
    for (const Owned &owned : forms_)
        runGuarded([&owned] { owned.form->canEnd(); });
}

bool TApplication::sessionEnds(bool mayAsk)
{
    if (mayAsk)
        return canEnd();
    const bool wasUnattended = std::exchange(unattended_, true);
    const auto restore = qScopeGuard([this, wasUnattended] { unattended_ = wasUnattended; });
    askEveryWindow();
    return true;
}

void TApplication::endUnattended()
{
    unattended_ = true;
    if (!terminated_) {
        askEveryWindow();
        terminated_ = true;
        QMetaObject::invokeMethod(&context_, [this] { endLoops(); }, Qt::QueuedConnection);
    }
    // A dialog waiting for an answer would hold the loop under it open.
    Internal::dismissMessageBoxes();
}

void TApplication::Terminate()
{
    if (terminated_ || !canEnd())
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

TApplication::LoopGuard::LoopGuard(TApplication *application, QEventLoop &loop)
    : application_(application), loop_(&loop)
{
    if (application_)
        application_->loops_.push_back(loop_);
}

TApplication::LoopGuard::~LoopGuard()
{
    if (!application_)
        return;
    std::vector<QEventLoop *> &loops = application_->loops_;
    loops.erase(std::remove(loops.begin(), loops.end(), loop_), loops.end());
}

} // namespace forms
