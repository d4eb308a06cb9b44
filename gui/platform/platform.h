// The window-system side of the view library on Linux: the host's run loop and X11 windows.
#pragma once

#include "vstgui/lib/cview.h"

namespace Steinberg { namespace Linux { class IRunLoop; } }

namespace VSTGUI {
namespace Platform {

// Makes the host's run loop drive the timers. Editors may hand in the same loop or different
// ones; the timers run on one of them, and move to another attached one when the last editor
// of theirs detaches.
void attachHostRunLoop (Steinberg::Linux::IRunLoop* runLoop);
void detachHostRunLoop (Steinberg::Linux::IRunLoop* runLoop);

// Embeds the frame in the host's X11 window (parent is the window id). False when there is no
// display, no run loop to deliver its events, or the window cannot be made.
bool openX11Frame (CFrame* frame, void* parent, Steinberg::Linux::IRunLoop* runLoop);

// Handles the window events Xlib has already read off the connection. It reads them whenever it
// flushes or waits for a reply, and the host calls the event handler only when the socket has
// new bytes: every timer calls this after its work, which may have talked to the server.
void handleQueuedX11Events ();

// Paints what the windows have invalid now (after the timers of one wake-up of the host's loop).
void paintInvalidX11Windows ();

// While one lives, windows that are invalidated leave their paint to whoever made it (a timer
// group, the event handler), which paints after its callbacks, instead of waking their paint timer.
struct X11DispatchScope
{
	X11DispatchScope ();
	~X11DispatchScope ();
	X11DispatchScope (const X11DispatchScope&) = delete;
	X11DispatchScope& operator= (const X11DispatchScope&) = delete;
};

} // namespace Platform
} // namespace VSTGUI
