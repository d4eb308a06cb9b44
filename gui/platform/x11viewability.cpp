// Following an X11 window's ancestors: their structure events say when to ask the server again.
#include "x11viewability.h"

#include <algorithm>
#include <map>
#include <utility>

namespace VSTGUI {
namespace Platform {

namespace {

// Deeper trees than this are no host's; the walk stops there rather than trust the server blindly.
constexpr int kMaxDepth = 256;

std::vector<X11Viewability*>& trackers ()
{
	static std::vector<X11Viewability*> list;
	return list;
}

// All frames share one connection, and a selection is the connection's: a window above several of
// our windows (two editors in one host window) is selected once and released with the last of them.
std::map<std::pair<Display*, Window>, int>& selections ()
{
	static std::map<std::pair<Display*, Window>, int> counts;
	return counts;
}

} // namespace

X11Viewability::X11Viewability (Display* d, Window w) : display (d), window (w) { trackers ().push_back (this); }

X11Viewability::~X11Viewability () noexcept
{
	auto& list = trackers ();
	list.erase (std::remove (list.begin (), list.end (), this), list.end ());
	releaseChain ();
}

namespace {

// One of our own windows is an ancestor (an editor inside another's window): its events are selected
// with the frame's own mask, which a selection here would replace.
bool isFrameWindow (Display* display, Window w)
{
	for (const X11Viewability* t : trackers ())
		if (t->isWindow (display, w))
			return true;
	return false;
}

void select (Display* display, Window w)
{
	int& count = selections ()[{display, w}];
	if (count++ == 0 && !isFrameWindow (display, w))
		XSelectInput (display, w, StructureNotifyMask);
}

void release (Display* display, Window w)
{
	auto it = selections ().find ({display, w});
	if (it == selections ().end ())
		return; // destroyed meanwhile: nothing to take back
	if (--it->second > 0)
		return;
	selections ().erase (it);
	if (!isFrameWindow (display, w))
		XSelectInput (display, w, NoEventMask);
}

} // namespace

void X11Viewability::releaseChain ()
{
	for (Window w : chain)
		release (display, w);
	chain.clear ();
}

void X11Viewability::rebuildChain ()
{
	chainStale = false;
	stateStale = true;
	std::vector<Window> fresh;
	Window w = window;
	for (int depth = 0; depth < kMaxDepth; ++depth)
	{
		Window root = None, parent = None, *children = nullptr;
		unsigned int count = 0;
		const Status known = XQueryTree (display, w, &root, &parent, &children, &count);
		if (children)
			XFree (children);
		if (!known || parent == None || parent == root)
			break;
		// Selected before its own parent is asked for: a reparenting after the answer is reported.
		select (display, parent);
		fresh.push_back (parent);
		w = parent;
	}
	// The new chain holds its windows before the old lets go: none shared is dropped in between.
	releaseChain ();
	chain = std::move (fresh);
}

bool X11Viewability::update ()
{
	if (windowGone)
	{
		releaseChain ();
		viewable = false;
		return false;
	}
	if (chainStale)
		rebuildChain ();
	if (!stateStale)
		return false;
	stateStale = false;
	// After the selections: a change from here on comes as an event and asks again.
	XWindowAttributes attributes {};
	const bool now = XGetWindowAttributes (display, window, &attributes) && attributes.map_state == IsViewable;
	const bool became = now && !viewable;
	viewable = now;
	return became;
}

void X11Viewability::handleEvent (const XEvent& e)
{
	switch (e.type)
	{
		case MapNotify:
		case UnmapNotify:
		case ReparentNotify:
		case DestroyNotify:
		case VisibilityNotify:
		case Expose: // only a viewable window is exposed: a change that went unseen above shows here
			break;
		default: return;
	}
	// The window the event was selected on (for structure events the one that changed).
	const Window w = e.xany.window;
	// Another client may send anything: only the server's own events change what is followed.
	const bool real = !e.xany.send_event;
	const bool destroyed = real && e.type == DestroyNotify;
	if (destroyed)
		selections ().erase ({e.xany.display, w});
	for (X11Viewability* t : trackers ())
	{
		if (t->display != e.xany.display)
			continue;
		const auto ancestor = std::find (t->chain.begin (), t->chain.end (), w);
		if (w != t->window && ancestor == t->chain.end ())
			continue;
		t->stateStale = true;
		if (!real)
			continue;
		if (e.type == ReparentNotify || destroyed)
			t->chainStale = true;
		if (destroyed && w == t->window)
			t->windowGone = true;
		else if (destroyed)
			t->chain.erase (ancestor);
	}
}

} // namespace Platform
} // namespace VSTGUI
