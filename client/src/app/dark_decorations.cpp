#include "app/dark_decorations.hpp"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace app {
namespace {

// libxcb is already in the process when Qt runs on X11 (its platform plugin brought
// it); the client finds it there rather than linking it, so that other platforms and
// the start-up pay nothing for it.
struct Xcb {
    decltype(&::xcb_intern_atom) intern_atom = nullptr;
    decltype(&::xcb_intern_atom_reply) intern_atom_reply = nullptr;
    decltype(&::xcb_change_property) change_property = nullptr;
    decltype(&::xcb_flush) flush = nullptr;

    static Xcb find() {
        Xcb xcb;
        void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (lib == nullptr) {
            return xcb;
        }
        xcb.intern_atom = reinterpret_cast<decltype(intern_atom)>(dlsym(lib, "xcb_intern_atom"));
        xcb.intern_atom_reply =
            reinterpret_cast<decltype(intern_atom_reply)>(dlsym(lib, "xcb_intern_atom_reply"));
        xcb.change_property =
            reinterpret_cast<decltype(change_property)>(dlsym(lib, "xcb_change_property"));
        xcb.flush = reinterpret_cast<decltype(flush)>(dlsym(lib, "xcb_flush"));
        // The process keeps libxcb as long as Qt does; this reference goes with it.
        return xcb;
    }
    bool complete() const { return intern_atom && intern_atom_reply && change_property && flush; }
};

xcb_atom_t atom(const Xcb& xcb, xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb.intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb.intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

}  // namespace

void ask_for_dark_decorations(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    const Xcb xcb = Xcb::find();
    if (!xcb.complete()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t property = atom(xcb, connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = atom(xcb, connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    constexpr char variant[] = "dark";
    xcb.change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), property, utf8, 8,
                        sizeof variant - 1, variant);
    xcb.flush(connection);
}

}  // namespace app
