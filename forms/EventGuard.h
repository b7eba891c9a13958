#pragma once

#include <QObject>

#include <functional>

namespace forms {

// Runs one event handler at the edge between Qt and our code. An exception that
// leaves the handler stops here and never unwinds through Qt's frames: EAbort is
// dropped silently, anything else is shown in the error report (OK goes on with
// the next event; Abort ends the process). A failure while the report itself is
// handled ends the process at once, with exit code 0.
void runGuarded(const std::function<void()> &handler) noexcept;

// Connects `signal` of `sender` to the event handler `handler` of `form`, which
// receives the sender, through runGuarded. Every handler of a window is wired
// this way, so no handler can throw into Qt. The signal's own arguments are
// not passed on: handlers read the controls they need.
template <class Sender, class Signal, class Form>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Form *form,
                                       void (Form::*handler)(QObject *))
{
    return QObject::connect(sender, signal, form, [sender, form, handler] {
        runGuarded([sender, form, handler] { (form->*handler)(sender); });
    });
}

} // namespace forms
