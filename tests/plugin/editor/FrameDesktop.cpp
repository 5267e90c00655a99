// Lets the editor tests put windows on a bare X server. The framework looks up the window-manager
// atoms (WM_STATE, _NET_WM_WINDOW_TYPE, ...) without creating them and then uses some of them
// unchecked when a window goes on the desktop; on a bare Xvfb, where no window manager created
// them, it asks for atom 0 and Xlib aborts the program. This unit creates the atoms before the
// framework connects to the display (it runs during static initialisation, before main), through
// libX11 loaded at run time as the framework loads it.
#include <dlfcn.h>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr) return;
        using Open = void* (*)(const char*);
        using Intern = unsigned long (*)(void*, const char*, int);
        auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<Intern>(dlsym(x11, "XInternAtom"));
        if (open == nullptr || intern == nullptr) return;
        // The connection stays open for the program's life: a bare Xvfb resets, and forgets its
        // atoms, when its last client disconnects.
        display = open(nullptr);
        if (display != nullptr)
            for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                     "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                     "_MOTIF_WM_HINTS"})
                intern(display, name, 0);
    }

    void* display = nullptr; // kept, so the connection is still reachable at exit
};

const WindowManagerAtoms atoms;
} // namespace
