#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace forms::Internal {

// The signals with which a service manager, a session's end, a closing
// terminal or Ctrl+C in it ask a program to end: SIGTERM, SIGHUP and SIGINT. A
// signal handler may do next to nothing safely, so it only writes a byte into a
// pipe; the event loop reads it and calls `onEnd` there, as one more event.
// While the object lives the signals are handled so (a signal that was ignored
// when it was made, as under nohup or for a job a script started in the
// background, stays ignored); its end restores the handling found, unless the
// application's end has begun (swallowUntilExit). There is one at a time. Where
// the system has no such signals it does nothing.
class EndSignals : public QObject {
public:
    explicit EndSignals(std::function<void()> onEnd);
    ~EndSignals() override;

    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // The end has begun: from this object's end on, the signals do nothing
    // until the process exits (or the next object takes them), so that one
    // that arrives during the teardown cannot kill a process that has kept
    // its work and ends with status 0.
    void swallowUntilExit() { swallow_ = true; }

private:
    void drain();

    std::function<void()> onEnd_;
    QSocketNotifier *notifier_ = nullptr;
    int readEnd_ = -1;
    bool swallow_ = false;
};

} // namespace forms::Internal
