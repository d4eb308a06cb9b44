// X11 embedding of a frame in the host's window: a child window painted with cairo, its events
// read on the host's run loop.
#include "platform.h"
#include "runloophandler.h"
#include "x11image.h"
#include "x11viewability.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cinvalidrectlist.h"
#include "vstgui/lib/controls.h"
#include "vstgui/lib/cvstguitimer.h"

#include "pluginterfaces/gui/iplugview.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xmd.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shmproto.h> // X_ShmAttach; after Xmd.h, whose types it uses
#include <X11/keysym.h>
#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace VSTGUI {
namespace Platform {
namespace {

class X11Frame;

// Callbacks under way that paint the windows after them (a timer group, the event handler): what
// they invalidate waits for that paint rather than waking a window's paint timer.
int dispatchDepth = 0;

// One connection for all frames of the process, open while any frame is.
Display* sharedDisplay = nullptr;
int displayUsers = 0;

// Xlib's default error handler ends the process; the host may destroy its window (and so
// ours) before the editor is removed, so errors on our connection are counted instead.
XErrorHandler previousErrorHandler = nullptr;
unsigned long sharedDisplayErrors = 0;

// The MIT-SHM extension's request code on the shared connection, 0 while pictures go through
// the socket; and how many of our segments the server could not attach.
int sharedMemoryOpcode = 0;
unsigned long sharedMemoryAttachErrors = 0;

int onXError (Display* display, XErrorEvent* event)
{
	if (display && display == sharedDisplay)
	{
		++sharedDisplayErrors;
		if (sharedMemoryOpcode != 0 && event->request_code == sharedMemoryOpcode && event->minor_code == X_ShmAttach)
			++sharedMemoryAttachErrors;
		return 0;
	}
	return previousErrorHandler ? previousErrorHandler (display, event) : 0;
}

// Shared memory only reaches a server on this machine (a Unix socket): one behind TCP, ssh's
// forwarding included, would look the segment up among its own. GRUNDMOOR_X11_NO_SHM=1 turns it
// off (tests of the socket path).
int sharedMemoryOpcodeOf (Display* display)
{
	const char* off = getenv ("GRUNDMOOR_X11_NO_SHM");
	if (off && *off && strcmp (off, "0") != 0)
		return 0;
	const char* name = DisplayString (display);
	const bool local = name && (name[0] == ':' || name[0] == '/' || strncmp (name, "unix:", 5) == 0);
	int opcode = 0, firstEvent = 0, firstError = 0;
	if (!local || !XQueryExtension (display, "MIT-SHM", &opcode, &firstEvent, &firstError) ||
	    !XShmQueryExtension (display))
		return 0;
	return opcode;
}

Display* acquireDisplay ()
{
	if (!sharedDisplay)
	{
		sharedDisplay = XOpenDisplay (nullptr);
		if (sharedDisplay)
		{
			previousErrorHandler = XSetErrorHandler (onXError);
			// Asked once, on the fresh connection: no window's events can come in with the answers.
			sharedMemoryOpcode = sharedMemoryOpcodeOf (sharedDisplay);
			sharedMemoryAttachErrors = 0;
		}
	}
	if (sharedDisplay)
		++displayUsers;
	return sharedDisplay;
}

void releaseDisplay ()
{
	if (displayUsers > 0 && --displayUsers == 0)
	{
		XCloseDisplay (sharedDisplay); // still ours while its last errors come in
		sharedDisplay = nullptr;
		sharedMemoryOpcode = 0;
		// Put the previous handler back unless someone installed another one after ours.
		XErrorHandler current = XSetErrorHandler (previousErrorHandler);
		if (current != onXError)
			XSetErrorHandler (current);
		previousErrorHandler = nullptr;
	}
}

// A window side in pixels: X11 and cairo both stop at 32767.
int windowSide (double pixels)
{
	if (!std::isfinite (pixels))
		return 1;
	return static_cast<int> (std::clamp (std::round (pixels), 1., 32767.));
}

class EventHandler : public RunLoopHandler<Steinberg::Linux::IEventHandler>
{
public:
	explicit EventHandler (X11Frame* f) : frame (f) {}
	virtual ~EventHandler () = default;
	void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor) override;
	X11Frame* frame;
};

class PaintHandler : public RunLoopHandler<Steinberg::Linux::ITimerHandler>
{
public:
	explicit PaintHandler (X11Frame* f) : frame (f) {}
	virtual ~PaintHandler () = default;
	void PLUGIN_API onTimer () override;
	X11Frame* frame;
};

int32_t buttonState (unsigned int state)
{
	int32_t b = 0;
	if (state & Button1Mask) b |= kLButton;
	if (state & Button2Mask) b |= kMButton;
	if (state & Button3Mask) b |= kRButton;
	if (state & ShiftMask) b |= kShift;
	if (state & ControlMask) b |= kControl;
	if (state & Mod1Mask) b |= kAlt;
	return b;
}

// The modifiers of an event's state and the one button the event is about (the state also
// holds the other buttons that are down).
int32_t modifiersAndButton (unsigned int state, unsigned int button)
{
	int32_t b = buttonState (state) & ~(kLButton | kMButton | kRButton);
	return b | (button == 1 ? kLButton : button == 2 ? kMButton : kRButton);
}

unsigned char virtualKey (KeySym sym)
{
	switch (sym)
	{
		case XK_BackSpace: return VKEY_BACK;
		case XK_Tab: return VKEY_TAB;
		case XK_Return: return VKEY_RETURN;
		case XK_KP_Enter: return VKEY_ENTER;
		case XK_Escape: return VKEY_ESCAPE;
		case XK_End: return VKEY_END;
		case XK_Home: return VKEY_HOME;
		case XK_Left: return VKEY_LEFT;
		case XK_Up: return VKEY_UP;
		case XK_Right: return VKEY_RIGHT;
		case XK_Down: return VKEY_DOWN;
		case XK_Page_Up: return VKEY_PAGEUP;
		case XK_Page_Down: return VKEY_PAGEDOWN;
		case XK_Delete: return VKEY_DELETE;
		case XK_Insert: return VKEY_INSERT;
		default: return 0;
	}
}

// Key events are selected only while text is typed or a pop-up menu is open: unselected, they go
// on to the host's window (X hands a key to the window under the pointer when the focus is on one
// of its ancestors). Visibility changes tell when the window shows again, also past an ancestor we
// could not follow.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | EnterWindowMask | LeaveWindowMask | VisibilityChangeMask;
constexpr long kKeyEventMask = KeyPressMask | KeyReleaseMask;

class X11Frame : public IPlatformFrame
{
public:
	X11Frame (CFrame* f, Display* d, Window w, Window p, int wid, int hei, Steinberg::Linux::IRunLoop* rl)
	: frame (f), display (d), runLoop (rl), window (w), parentWindow (p), width (wid), height (hei),
	  picture (std::make_unique<X11Image> (d, sharedMemoryOpcode != 0 && sharedMemoryAttachErrors == 0,
	                                       sharedMemoryAttachErrors))
	{
		runLoop->addRef ();
		gc = XCreateGC (display, window, 0, nullptr);
		windows ()[window] = this;
		XMapWindow (display, window);
		// Read after the map: a host may attach before it shows its window, and paints wait until then.
		viewability = std::make_unique<X11Viewability> (display, window);
		viewability->update ();
		XFlush (display);
		handler = new EventHandler (this);
		runLoop->registerEventHandler (handler, ConnectionNumber (display));
		// Redraws are collected and painted at most about 60 times a second, on the loop that
		// also reads this window's events (the process-wide timer loop may be another host's).
		paintHandler = new PaintHandler (this);
		invalidateAll ();
	}

	~X11Frame () noexcept override
	{
		if (keyboardFocus)
			giveKeyboardFocusBack ();
		if (paintTimerRunning)
			runLoop->unregisterTimer (paintHandler);
		paintHandler->frame = nullptr;
		paintHandler->release ();
		runLoop->unregisterEventHandler (handler);
		handler->frame = nullptr;
		handler->release ();
		runLoop->release ();
		viewability.reset (); // its selections go while the connection is still open
		windows ().erase (window);
		if (windows ().empty ())
			CairoDrawContext::releaseThreadCaches (); // the last window's drawing memory
		picture.reset (); // its segment is detached before the connection may close
		XFreeGC (display, gc);
		XDestroyWindow (display, window);
		XFlush (display);
		releaseDisplay ();
	}

	// A hidden window collects nothing: it is painted whole when it shows again.
	void invalidRect (const CRect& rect) override
	{
		if (!viewability->isViewable ())
			return;
		dirty.add (rect);
		if (dispatchDepth == 0)
			wakePaintTimer ();
	}
	void setSize (const CRect& rect) override
	{
		width = windowSide (rect.getWidth ());
		height = windowSide (rect.getHeight ());
		XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
		XFlush (display); // nothing else may send the request before the next event
		invalidateAll ();
	}
	PlatformType getPlatformType () const override { return PlatformType::kX11EmbedWindowID; }
	bool isViewable () const override { return viewability->isViewable (); }

	// Only while text is typed or a pop-up menu is open: a click on a knob must leave the keys
	// with the host.
	void setKeyboardFocus (bool state) override
	{
		if (state == keyboardFocus)
			return;
		keyboardFocus = state;
		XSelectInput (display, window, state ? kEventMask | kKeyEventMask : kEventMask);
		if (!state)
		{
			giveKeyboardFocusBack ();
			XFlush (display);
			return;
		}
		Window current = None;
		int revert = RevertToParent;
		XGetInputFocus (display, &current, &revert);
		if (current != window)
		{
			previousFocus = current;
			previousRevert = revert;
		}
		XSetInputFocus (display, window, RevertToParent, CurrentTime);
		XFlush (display);
	}

	// All frames share one connection: events are read once and handed to their window's frame.
	static std::map<Window, X11Frame*>& windows ()
	{
		static std::map<Window, X11Frame*> map;
		return map;
	}

	static void handleEvents (Display* display)
	{
		// An event may close the last frame, which would close the connection under this loop.
		if (display != sharedDisplay || !acquireDisplay ())
			return;
		// The paint's flush reads what came in meanwhile into Xlib's queue, where the host's
		// loop, waiting on the socket, would leave it: the loop goes on until nothing is left.
		do
		{
			{
				X11DispatchScope dispatch; // painted below
				while (XPending (display))
				{
					XEvent e;
					XNextEvent (display, &e);
					X11Viewability::handleEvent (e);
					auto it = windows ().find (e.xany.window);
					if (it != windows ().end ())
						it->second->dispatch (e);
				}
			}
			for (auto& [w, f] : windows ())
				f->updateViewability ();
			for (auto& [w, f] : windows ())
				f->paint ();
		} while (XPending (display));
		releaseDisplay ();
	}

	// Xlib takes the events off the socket whenever it flushes or waits for a reply, into its
	// own queue (or XCB's). The host calls the event handler only when the socket has new bytes,
	// so whatever talked to the server outside it hands those events on here.
	static void handleQueuedEvents ()
	{
		if (sharedDisplay && XPending (sharedDisplay))
			handleEvents (sharedDisplay);
	}

	static void paintAll ()
	{
		if (!sharedDisplay || !acquireDisplay ())
			return;
		for (auto& [w, f] : windows ())
			f->paint ();
		releaseDisplay ();
	}

	Display* getDisplay () const { return display; }

private:
	friend class PaintHandler;

	// Back to the window that had the focus before (the host's, or PointerRoot), unless the
	// focus has moved on since; to the host's window when that one is gone.
	void giveKeyboardFocusBack ()
	{
		Window current = None;
		int revert = RevertToParent;
		XGetInputFocus (display, &current, &revert);
		if (current != window)
			return;
		const unsigned long errorsBefore = sharedDisplayErrors;
		if (previousFocus == PointerRoot)
			XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
		else if (previousFocus != None && previousFocus != window)
			XSetInputFocus (display, previousFocus, previousRevert, CurrentTime);
		else
			XSetInputFocus (display, parentWindow, RevertToParent, CurrentTime);
		XSync (display, False);
		if (sharedDisplayErrors != errorsBefore)
		{
			XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
			XSync (display, False);
		}
	}

	// The drag lost its pointer grab (or the window was unmapped) and its release will not come:
	// the captured view ends its edit.
	void cancelDrag ()
	{
		if (captureButton == 0)
			return;
		captureButton = 0;
		frame->onMouseCancel ();
	}
	CPoint toFrame (int x, int y) const
	{
		const double zoom = frame->getZoom ();
		return {x / zoom, y / zoom};
	}

	void dispatch (XEvent& e)
	{
		SharedPointer<CFrame> keep (frame);
		switch (e.type)
		{
			case Expose:
			{
				CRect r (e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height);
				const double zoom = frame->getZoom ();
				r = CRect (r.left / zoom, r.top / zoom, r.right / zoom, r.bottom / zoom);
				dirty.add (r);
				wakePaintTimer ();
				break;
			}
			case ButtonPress:
			{
				CPoint p = toFrame (e.xbutton.x, e.xbutton.y);
				setLastPointerPosition (p);
				if (e.xbutton.button == 4 || e.xbutton.button == 5)
				{
					frame->onWheel (p, e.xbutton.button == 4 ? 1.f : -1.f, buttonState (e.xbutton.state));
					break;
				}
				// Other buttons pressed during a drag neither start nor end one.
				if (captureButton != 0)
					break;
				captureButton = e.xbutton.button;
				int32_t b = modifiersAndButton (e.xbutton.state, e.xbutton.button);
				if (e.xbutton.time - lastClickTime < 300 && e.xbutton.button == 1)
					b |= kDoubleClick;
				lastClickTime = e.xbutton.time;
				frame->onMouseDown (p, b); // may close the editor and so destroy this object
				break;
			}
			case ButtonRelease:
			{
				if (e.xbutton.button >= 4 && e.xbutton.button <= 7)
					break;
				// Only the button that started the capture ends it.
				if (e.xbutton.button != captureButton)
					break;
				captureButton = 0;
				CPoint p = toFrame (e.xbutton.x, e.xbutton.y);
				frame->onMouseUp (p, modifiersAndButton (e.xbutton.state, e.xbutton.button));
				break;
			}
			case MotionNotify:
			{
				CPoint p = toFrame (e.xmotion.x, e.xmotion.y);
				setLastPointerPosition (p);
				frame->onMouseMoved (p, buttonState (e.xmotion.state));
				break;
			}
			case EnterNotify:
			case LeaveNotify:
			{
				// Another client grabbed the pointer while our drag ran: the drag's grab is gone and
				// its release will go elsewhere. A grab before the press (a window manager's button
				// grab, replayed to us) and any grab's end leave the drag alone. The keyboard focus
				// moving (a window manager focusing the top-level on a click) is no concern of the
				// pointer's.
				if (e.xcrossing.mode == NotifyGrab)
					cancelDrag ();
				else if (e.type == LeaveNotify && e.xcrossing.mode != NotifyUngrab && captureButton == 0)
				{
					CPoint p = toFrame (e.xcrossing.x, e.xcrossing.y);
					frame->onMouseExited (p, buttonState (e.xcrossing.state));
				}
				break;
			}
			case UnmapNotify:
			{
				cancelDrag ();
				break;
			}
			case KeyPress:
			{
				char text[32] = {};
				KeySym sym = 0;
				const int n = XLookupString (&e.xkey, text, sizeof (text) - 1, &sym, nullptr);
				VstKeyCode key;
				key.virt = virtualKey (sym);
				key.modifier = static_cast<unsigned char> (((e.xkey.state & ShiftMask) ? MODIFIER_SHIFT : 0) |
				                                           ((e.xkey.state & Mod1Mask) ? MODIFIER_ALTERNATE : 0) |
				                                           ((e.xkey.state & ControlMask) ? MODIFIER_CONTROL : 0));
				if (key.virt)
					frame->onKeyDown (key);
				else if (n == 1)
				{
					// XLookupString gives Latin-1, which is the first block of Unicode.
					key.character = static_cast<unsigned char> (text[0]);
					frame->onKeyDown (key);
				}
				break;
			}
			default: break;
		}
	}

	// Asks the server only when an event since the last time concerned the window or an ancestor.
	void updateViewability ()
	{
		if (!viewability->update ())
			return;
		// What changed while hidden was not collected: everything is drawn as it is now.
		invalidateAll ();
	}

	void invalidateAll ()
	{
		dirty.clear ();
		dirty.add (CRect (0, 0, frame->getWidth (), frame->getHeight ()));
		wakePaintTimer ();
	}

	// The paint timer runs while there is something to paint, and rests once nothing was for a few
	// ticks: an idle or hidden editor does not wake the host 60 times a second.
	void wakePaintTimer ()
	{
		idlePaintTicks = 0;
		if (!paintTimerRunning)
			paintTimerRunning = runLoop->registerTimer (paintHandler, kPaintIntervalMs) == Steinberg::kResultOk;
	}
	void onPaintTimer ()
	{
		paint ();
		if (!dirty.empty () && viewability->isViewable ())
			idlePaintTicks = 0;
		else if (++idlePaintTicks >= kIdlePaintTicksBeforeRest && paintTimerRunning)
		{
			runLoop->unregisterTimer (paintHandler);
			paintTimerRunning = false;
		}
	}

	// Draws each part of the invalid area on its own, with only the views it touches, into the
	// window's picture, then sends the parts: no window-system state inside cairo. Nothing while
	// the window cannot be seen (the host hid it without removing the editor).
	void paint ()
	{
		if (!viewability->isViewable ())
			return;
		// Asked even with nothing invalid: what a refused segment carried never reached the window.
		bool lost = false;
		const bool ready = picture->ready (lost);
		if (lost)
			dirty.add (CRect (0, 0, frame->getWidth (), frame->getHeight ()));
		if (dirty.empty () || !ready)
			return; // while the server still reads the last upload, its completion event brings us back
		const CInvalidRectList::RectList parts = dirty.data (); // views may invalidate while drawing
		dirty.clear ();
		if (!picture->resize (width, height))
			return; // no memory for it: nothing to draw into
		const double zoom = frame->getZoom ();
		std::vector<XRectangle> uploads;
		for (const CRect& part : parts)
		{
			const int x0 = std::clamp (static_cast<int> (std::floor (part.left * zoom)), 0, width);
			const int y0 = std::clamp (static_cast<int> (std::floor (part.top * zoom)), 0, height);
			const int x1 = std::clamp (static_cast<int> (std::ceil (part.right * zoom)), 0, width);
			const int y1 = std::clamp (static_cast<int> (std::ceil (part.bottom * zoom)), 0, height);
			if (x1 <= x0 || y1 <= y0)
				continue;
			cairo_t* cr = cairo_create (picture->getSurface ());
			// A full repaint starts from black: so does each part, whatever the picture held.
			cairo_save (cr);
			cairo_rectangle (cr, x0, y0, x1 - x0, y1 - y0);
			cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
			cairo_set_source_rgb (cr, 0., 0., 0.);
			cairo_fill (cr);
			cairo_restore (cr);
			{
				CairoDrawContext context (cr, CRect (0, 0, frame->getWidth (), frame->getHeight ()), zoom);
				// The frame rounds the part out to whole device pixels, as x0..x1 do.
				frame->drawFrame (&context, &part);
			}
			cairo_destroy (cr);
			uploads.push_back ({static_cast<short> (x0), static_cast<short> (y0), static_cast<unsigned short> (x1 - x0),
			                    static_cast<unsigned short> (y1 - y0)});
		}
		picture->upload (window, gc, uploads);
		XFlush (display);
	}

	CFrame* frame;
	Display* display;
	Steinberg::Linux::IRunLoop* runLoop;
	Window window;
	Window parentWindow;
	Window previousFocus {None};
	int previousRevert {RevertToParent};
	bool keyboardFocus {false};
	int width, height;
	EventHandler* handler {nullptr};
	GC gc {};
	PaintHandler* paintHandler {nullptr};
	static constexpr uint32_t kPaintIntervalMs = 16;
	static constexpr int kIdlePaintTicksBeforeRest = 4;
	bool paintTimerRunning {false};
	int idlePaintTicks {0};
	std::unique_ptr<X11Image> picture; // what the window shows, in our memory
	std::unique_ptr<X11Viewability> viewability;
	CInvalidRectList dirty;
	Time lastClickTime {0};
	unsigned int captureButton {0}; // the button whose press is being followed, 0 for none
};

void PLUGIN_API PaintHandler::onTimer ()
{
	if (frame)
		frame->onPaintTimer ();
	X11Frame::handleQueuedEvents ();
}

void PLUGIN_API EventHandler::onFDIsSet (Steinberg::Linux::FileDescriptor)
{
	if (frame)
		X11Frame::handleEvents (frame->getDisplay ());
}

} // namespace

void handleQueuedX11Events () { X11Frame::handleQueuedEvents (); }

void paintInvalidX11Windows () { X11Frame::paintAll (); }

X11DispatchScope::X11DispatchScope () { ++dispatchDepth; }
X11DispatchScope::~X11DispatchScope () { --dispatchDepth; }

bool openX11Frame (CFrame* frame, void* parent, Steinberg::Linux::IRunLoop* runLoop)
{
	if (!frame || !parent || !runLoop)
		return false; // without the host's run loop nothing would deliver the window's events
	Display* display = acquireDisplay ();
	if (!display)
		return false;
	const Visual* visual = DefaultVisual (display, DefaultScreen (display));
	if (DefaultDepth (display, DefaultScreen (display)) != 24 || visual->red_mask != 0xFF0000 ||
	    visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
	{
		releaseDisplay (); // only 24-bit true colour is painted
		return false;
	}
	const auto parentWindow = static_cast<Window> (reinterpret_cast<uintptr_t> (parent));
	const double zoom = frame->getZoom ();
	const int width = windowSide (frame->getWidth () * zoom);
	const int height = windowSide (frame->getHeight () * zoom);
	XSetWindowAttributes attrs {};
	attrs.event_mask = kEventMask;
	attrs.background_pixel = BlackPixel (display, DefaultScreen (display));
	// A bad parent id is reported to our error handler, not to the default one.
	const unsigned long errorsBefore = sharedDisplayErrors;
	const Window window = XCreateWindow (display, parentWindow, 0, 0, static_cast<unsigned> (width),
	                                     static_cast<unsigned> (height), 0, CopyFromParent, InputOutput,
	                                     CopyFromParent, CWEventMask | CWBackPixel, &attrs);
	XSync (display, False);
	const bool creationFailed = sharedDisplayErrors != errorsBefore;
	if (creationFailed || !window)
	{
		releaseDisplay ();
		return false;
	}
	frame->setPlatformFrame (std::make_unique<X11Frame> (frame, display, window, parentWindow, width, height, runLoop));
	return true;
}

} // namespace Platform
} // namespace VSTGUI
