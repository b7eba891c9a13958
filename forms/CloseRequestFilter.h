#pragma once

#include <QAbstractNativeEventFilter>
#include <QWindow>

#include <cstdint>
#include <functional>

namespace forms::Internal {

// Watches the window system's close requests (WM_DELETE_WINDOW on X11, WM_CLOSE
// on Windows) before Qt sees them. Qt drops the request for a window that a
// modal window blocks; `onRequest` gets the window's id first and answers true
// when it took the request, which Qt then does not see. Elsewhere (offscreen,
// Wayland) it sees nothing.
class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestFilter(std::function<bool(WId)> onRequest);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<bool(WId)> onRequest_;
    std::uint32_t protocolsAtom_ = 0;
    std::uint32_t deleteWindowAtom_ = 0;
};

} // namespace forms::Internal
