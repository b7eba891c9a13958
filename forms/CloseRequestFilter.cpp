/*
 * Looks up two X11 atoms once, then compares each native event with them, or with WM_CLOSE on
 * Windows, and passes the window id of a match to onRequest_. The callback's answer becomes the
 * filter's result, so true hides the event from Qt and false lets it through. An event that does
 * not match gives false.
 */
#include "forms/CloseRequestFilter.h"

#include <QGuiApplication>

// Built with the X protocol library, and Qt has X11 support.
#if defined(ZIMREL_XCB) && QT_CONFIG(xcb)
#define ZIMREL_WATCH_X11
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace forms::Internal {

#ifdef ZIMREL_WATCH_X11
namespace {

std::uint32_t atomNamed(xcb_connection_t *connection, const char *name)
{
    // The 1 asks for an existing atom only; an unknown name gives 0, as does a failed reply.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace
#endif

CloseRequestFilter::CloseRequestFilter(std::function<bool(WId)> onRequest)
    : onRequest_(std::move(onRequest))
{
#ifdef ZIMREL_WATCH_X11
    // The offscreen platform answers as X11 too, but without a connection.
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        // Interned without creating them: a window manager that closes windows
        // has made both long ago.
        protocolsAtom_ = atomNamed(x11->connection(), "WM_PROTOCOLS");
        deleteWindowAtom_ = atomNamed(x11->connection(), "WM_DELETE_WINDOW");
    }
#endif
}

bool CloseRequestFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef ZIMREL_WATCH_X11
    // Atoms left at 0 turn the X11 branch off.
    if (eventType == "xcb_generic_event_t" && protocolsAtom_ != 0 && deleteWindowAtom_ != 0) {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client, as close requests are: 161 & 0x7f is
        // 33, XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        // data32 is meaningful only when the format is 32; its first item names the protocol.
        if (client->format != 32 || client->type != protocolsAtom_
            || client->data.data32[0] != deleteWindowAtom_)
            return false;
        return onRequest_(WId(client->window));
    }
#endif
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_CLOSE)
            return onRequest_(reinterpret_cast<WId>(msg->hwnd));
    }
#endif
    (void)eventType;
    (void)message;
    return false;
}

} // namespace forms::Internal
