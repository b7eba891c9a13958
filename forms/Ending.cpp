/*
 * Brings the ways the application can end together on the event thread. Windows are asked canEnd
 * first; end() then sets terminated_ and queues leaveLoops, which exits the nested loops that
 * LoopGuard objects have entered in loops_. watch() connects the session, the signals and the
 * close filter to this object. While unattended_ is set, runMessageBox answers without showing a
 * box, so the windows can be asked with no user present.
 */
#include "forms/Ending.h"

#include "forms/CloseRequestFilter.h"
#include "forms/EndSignals.h"
#include "forms/EventGuard.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"

#include <QCoreApplication>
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

Ending::Ending(TApplication &application) : application_(application)
{
    theEnding = this;
}

Ending::~Ending()
{
    // The Qt application may be gone already; if it is not, it must not keep a filter that is
    // about to be deleted.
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
}

void Ending::terminate()
{
    if (terminated_ || !canEnd())
        return;
    end();
}

bool Ending::sessionEnds(bool mayAsk)
{
    if (mayAsk)
        return canEnd();
    // Put back to the earlier value, not to false: after endUnattended it must stay true.
    const bool wasUnattended = std::exchange(unattended_, true);
    const auto restore = qScopeGuard([this, wasUnattended] { unattended_ = wasUnattended; });
    askEveryWindow();
    return true;
}

void Ending::endUnattended()
{
    unattended_ = true;
    // After an earlier terminate() the windows are not asked again; only the open questions still
    // have to be left.
    if (!terminated_) {
        askEveryWindow();
        end();
    }
    // A question waiting for an answer would hold the loop under it open.
    leaveLoops(LoopGuard::ForAnAnswer);
}

bool Ending::canEnd()
{
    for (int i = 0; i < application_.FormCount(); ++i) {
        if (!application_.Forms(i)->canEnd())
            return false;
    }
    return true;
}

void Ending::askEveryWindow()
{
    for (int i = 0; i < application_.FormCount(); ++i)
        runGuarded([this, i] { application_.Forms(i)->canEnd(); });
}

void Ending::end()
{
    // Set at once, so that ended() is true before leaveLoops makes a loop return.
    terminated_ = true;
    // Queued, so that the handler that asked and the events already waiting
    // are handled first.
    QMetaObject::invokeMethod(
        &context_, [this] { leaveLoops(LoopGuard::ForTheEnd); }, Qt::QueuedConnection);
}

// With the run loop, a modal window and a message box running, ForTheEnd exits the first two, yet
// they return only after the box's loop above them has. exit() only marks a loop, so loops_ does
// not change during the walk.
void Ending::leaveLoops(LoopGuard::Waits which)
{
    for (const Loop &running : loops_) {
        if (running.waits == which)
            running.loop->exit(0);
    }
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

LoopGuard::LoopGuard(QEventLoop &loop, Waits waits) : ending_(Ending::current()), loop_(&loop)
{
    if (ending_)
        ending_->loops_.push_back({loop_, waits});
}

LoopGuard::~LoopGuard()
{
    if (!ending_)
        return;
    std::erase_if(ending_->loops_,
                  [this](const Ending::Loop &running) { return running.loop == loop_; });
}

bool LoopGuard::ended() const
{
    return ending_ && ending_->terminated();
}

} // namespace forms::Internal
