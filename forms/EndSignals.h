#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace forms::Internal {

// The signals with which a service manager, a session's end or a closing
// terminal ask a program to end: SIGTERM and SIGHUP. A signal handler may do
// next to nothing safely, so it only writes a byte into a pipe; the event loop
// reads it and calls `onEnd` there, as one more event. While the object lives
// the two signals are handled so (a signal that was ignored when it was made,
// as under nohup, stays ignored); its end restores the handling found. There is
// one at a time. Where the system has no such signals it does nothing.
class EndSignals : public QObject {
public:
    explicit EndSignals(std::function<void()> onEnd);
    ~EndSignals() override;

    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

private:
    void drain();

    std::function<void()> onEnd_;
    QSocketNotifier *notifier_ = nullptr;
    int readEnd_ = -1;
};

} // namespace forms::Internal
