// Whether an embedded X11 window can be seen: it and every window above it mapped. A host hides
// its plug-in window by unmapping its own top-level (or a window in between), and X tells the
// child nothing of that: no UnmapNotify, no VisibilityNotify. So the structure events of every
// ancestor are selected on the frames' connection, and the state is asked of the server only when
// one of them comes, never per paint or per timer tick.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace VSTGUI {
namespace Platform {

class X11Viewability
{
public:
	// window: ours, made with StructureNotifyMask, VisibilityChangeMask and ExposureMask selected.
	// The state is read by the first update ().
	X11Viewability (Display* display, Window window);
	~X11Viewability () noexcept; // drops the selections no other window of ours needs
	X11Viewability (const X11Viewability&) = delete;
	X11Viewability& operator= (const X11Viewability&) = delete;

	// What the last update read; no round trip.
	bool isViewable () const { return viewable; }
	// Reads the state again when an event since the last update concerned it (the chain of
	// ancestors too after a reparenting or a destruction); true when the window has just become
	// viewable, so that it is painted whole.
	bool update ();
	// The windows whose structure is followed, the parent first, up to a child of the root.
	const std::vector<Window>& ancestors () const { return chain; }
	bool isWindow (Display* d, Window w) const { return d == display && w == window; }

	// Every event read on a connection passes here once: it marks the windows it concerns.
	static void handleEvent (const XEvent& event);

private:
	void rebuildChain ();
	void releaseChain ();

	Display* display;
	Window window;
	std::vector<Window> chain;
	bool viewable {false};
	bool stateStale {true};
	bool chainStale {true};
	bool windowGone {false};
};

} // namespace Platform
} // namespace VSTGUI
