#include "forms/Ending.h"

#include "forms/CloseRequestFilter.h"
#include "forms/EndSignals.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSessionManager>

#include <utility>
#include <vector>

namespace forms::Internal {
namespace {

Ending *theEnding = nullptr;

} // namespace

// The platform's own request to quit, before Qt's answer to it: Qt would close
// the windows one by one and stop at the first that stays open, and every
// window of ours stays, since its closing is ours to decide (TForm).
class QuitRequests : public QObject {
public:
    explicit QuitRequests(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        event->accept();
        onQuit_();
        return true;
    }

private:
    std::function<void()> onQuit_;
};

Ending::Ending(TApplication &application) : application_(application)
{
    theEnding = this;
}

Ending::~Ending()
{
    if (terminated_ && endSignals_)
        endSignals_->swallowUntilExit();
    if (closeRequests_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(closeRequests_.get());
    theEnding = nullptr;
}

Ending *Ending::current()
{
    return theEnding;
}

void Ending::watch()
{
#if QT_CONFIG(sessionmanager)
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
        endSignals_ =
            std::make_unique<EndSignals>([this] { runGuarded([this] { endUnattended(); }); });
    }
    if (!closeRequests_) {
        closeRequests_ = std::make_unique<CloseRequestFilter>(
            [this](WId window) { return closeRequested(window); });
        QCoreApplication::instance()->installNativeEventFilter(closeRequests_.get());
    }
    if (!quitRequests_) {
        quitRequests_ =
            std::make_unique<QuitRequests>([this] { runGuarded([this] { endUnattended(); }); });
        QCoreApplication::instance()->installEventFilter(quitRequests_.get());
    }
}

void Ending::terminate()
{
    if (terminated_ || asking_ || !canEnd())
        return;
    end();
}

bool Ending::sessionEnds(bool mayAsk)
{
    if (mayAsk)
        return !asking_ && canEnd();
    const bool wasUnattended = std::exchange(unattended_, true);
    const auto restore = qScopeGuard([this, wasUnattended] { unattended_ = wasUnattended; });
    askEveryWindow();
    return true;
}

void Ending::endUnattended()
{
    unattended_ = true;
    if (!terminated_)
        askEveryWindow();
    // Also when the end came before: a loop begun since (a question asked by a
    // close handler at the end) must not hold it.
    end();
}

bool Ending::canEnd()
{
    const bool wasAsking = std::exchange(asking_, true);
    const auto restore = qScopeGuard([this, wasAsking] { asking_ = wasAsking; });
    for (int i = 0; i < application_.FormCount(); ++i) {
        if (!application_.Forms(i)->canEnd())
            return false;
    }
    return true;
}

void Ending::askEveryWindow()
{
    const bool wasAsking = std::exchange(asking_, true);
    const auto restore = qScopeGuard([this, wasAsking] { asking_ = wasAsking; });
    for (int i = 0; i < application_.FormCount(); ++i)
        runGuarded([this, i] { application_.Forms(i)->canEnd(); });
}

void Ending::end()
{
    terminated_ = true;
    // Queued, so that the handler that asked and the events already waiting
    // are handled first.
    QMetaObject::invokeMethod(
        &context_, [this] { leaveLoops(); }, Qt::QueuedConnection);
}

void Ending::leaveLoops()
{
    // Each only asks its loop to return (once control is back in it): no
    // guard goes while this runs.
    for (const Loop &loop : loops_)
        loop.leave();
}

bool Ending::closeRequested(WId window)
{
    // Only the main window's: closing it from outside (its task bar entry, its
    // close box) ends the application even while a modal window blocks it; that
    // window then closes through its own loop. Every other request goes to Qt,
    // which drops those for blocked windows.
    TForm *main = application_.MainForm();
    // internalWinId() is 0 without a native window and does not create one.
    if (!main || main->internalWinId() != window)
        return false;
    QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || modal == main->windowHandle())
        return false;
    // Queued, since Close() may run handlers and must not do so inside the native event filter.
    QMetaObject::invokeMethod(
        &context_, [main] { runGuarded([main] { main->Close(); }); }, Qt::QueuedConnection);
    return true;
}

LoopGuard::LoopGuard(QEventLoop &loop) : LoopGuard([&loop] { loop.exit(0); }) {}

LoopGuard::LoopGuard(std::function<void()> leave) : ending_(Ending::current())
{
    if (ending_)
        ending_->loops_.push_back({this, std::move(leave)});
}

LoopGuard::~LoopGuard()
{
    if (!ending_)
        return;
    std::erase_if(ending_->loops_,
                  [this](const Ending::Loop &running) { return running.guard == this; });
}

bool LoopGuard::ended() const
{
    return ending_ && ending_->terminated();
}

void handleWhereADragMayStart(const std::function<void()> &handling)
{
    const LoopGuard drag([] { QDrag::cancel(); });
    if (!drag.ended())
        handling();
}

} // namespace forms::Internal
