/*
 * Drives the X server's pointer and keyboard through the XTest extension, aiming at one target
 * window whose coordinates are in pixels, or in editor units scaled by the zoom factor. Every fake
 * event goes through sent, which waits for the server with XSync and then runs the afterEach
 * callback if one is set, so each step has taken effect before the next one. Clicks, drags and
 * scrolls are built from moveTo, press and release, and keys from keyEvent with modifiers held
 * around them. Text is mapped character by character to keysyms. The destructor closes the
 * connection only when ownsConnection is set.
 */
#include "grundmoor/testhost/InputSimulator.h"

#include "grundmoor/testhost/TestHost.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace grundmoor::testhost {

// Only the truth value of XTestQueryExtension is used, and a null display counts as unavailable.
bool InputSimulator::available (XDisplay* display)
{
	int event = 0, error = 0, major = 0, minor = 0;
	return display && XTestQueryExtension (display, &event, &error, &major, &minor);
}

InputSimulator::InputSimulator (XDisplay* display, unsigned long w, double zoom)
: connection (display), window (w), zoomFactor (zoom)
{
	if (!available (connection))
		throw HostError ("the X server has no XTest extension");
}

InputSimulator::InputSimulator (const std::string& displayName, unsigned long w, double zoom)
: connection (XOpenDisplay (displayName.c_str ())), ownsConnection (true), window (w), zoomFactor (zoom)
{
	if (!connection)
		throw HostError ("cannot connect to the X display " + displayName);
	if (!available (connection))
	{
		// The connection this constructor opened is closed before throwing, because no destructor
		// runs for a constructor that throws.
		XCloseDisplay (connection);
		throw HostError ("the X server has no XTest extension");
	}
}

InputSimulator::~InputSimulator ()
{
	if (ownsConnection)
		XCloseDisplay (connection);
}

// Editor units are multiplied by the zoom and floored, so with zoom 1.5 the point (3.5, 2) becomes
// (5, 3), and -0.5 becomes -1.
PixelPoint InputSimulator::toPixels (EditorPoint p) const
{
	return {static_cast<int> (std::floor (p.x * zoomFactor)), static_cast<int> (std::floor (p.y * zoomFactor))};
}

void InputSimulator::sent ()
{
	// XSync waits until the server has handled every queued request, so the fake event is in
	// effect before afterEach runs or the next event is sent.
	XSync (connection, False);
	if (afterEach)
		afterEach ();
}

void InputSimulator::moveTo (PixelPoint p)
{
	// XTest moves the pointer in screen coordinates; the window is wherever it was put.
	int x = 0, y = 0;
	Window child = 0;
	XTranslateCoordinates (connection, window, DefaultRootWindow (connection), p.x, p.y, &x, &y, &child);
	XTestFakeMotionEvent (connection, DefaultScreen (connection), x, y, CurrentTime);
	sent ();
}

void InputSimulator::press (int button)
{
	XTestFakeButtonEvent (connection, static_cast<unsigned int> (button), True, CurrentTime);
	sent ();
}

void InputSimulator::release (int button)
{
	XTestFakeButtonEvent (connection, static_cast<unsigned int> (button), False, CurrentTime);
	sent ();
}

void InputSimulator::click (PixelPoint p, int button)
{
	moveTo (p);
	press (button);
	release (button);
}

void InputSimulator::drag (PixelPoint from, PixelPoint to, int steps, int button)
{
	// A zero or negative step count becomes one, so the pointer jumps straight to the end point
	// while the button is held.
	steps = std::max (steps, 1);
	moveTo (from);
	press (button);
	// Steps start at i = 1, so the first move already lies past the start: from (0,0) to (10,0) in
	// 4 steps visits x = 3, 5, 8, 10, since lround rounds 2.5 and 7.5 away from zero.
	for (int i = 1; i <= steps; ++i)
	{
		const double t = static_cast<double> (i) / steps;
		moveTo (PixelPoint {static_cast<int> (std::lround (from.x + (to.x - from.x) * t)),
		         static_cast<int> (std::lround (from.y + (to.y - from.y) * t))});
	}
	release (button);
}

void InputSimulator::scroll (PixelPoint p, int clicks)
{
	moveTo (p);
	// Positive clicks use button 4 and other values use button 5. Zero clicks still move the
	// pointer but press nothing.
	const int button = clicks > 0 ? 4 : 5;
	for (int i = 0; i < std::abs (clicks); ++i)
	{
		press (button);
		release (button);
	}
}

void InputSimulator::keyEvent (unsigned int keycode, bool down)
{
	XTestFakeKeyEvent (connection, keycode, down ? True : False, CurrentTime);
	sent ();
}

unsigned int InputSimulator::keycodeOf (unsigned long keysym) const
{
	// XKeysymToKeycode gives 0 when no key in the current keymap produces the keysym.
	const unsigned int code = XKeysymToKeycode (connection, static_cast<KeySym> (keysym));
	if (code == 0)
		throw HostError ("no key for keysym " + std::to_string (keysym));
	return code;
}

void InputSimulator::key (unsigned long keysym, bool shift, bool control, bool alt)
{
	const unsigned int code = keycodeOf (keysym);
	const unsigned int shiftCode = XKeysymToKeycode (connection, XK_Shift_L);
	const unsigned int controlCode = XKeysymToKeycode (connection, XK_Control_L);
	const unsigned int altCode = XKeysymToKeycode (connection, XK_Alt_L);
	// Modifiers go down in the order Shift, Control, Alt and come up in reverse, so the key is
	// pressed and released while all requested modifiers are held.
	if (shift)
		keyEvent (shiftCode, true);
	if (control)
		keyEvent (controlCode, true);
	if (alt)
		keyEvent (altCode, true);
	keyEvent (code, true);
	keyEvent (code, false);
	if (alt)
		keyEvent (altCode, false);
	if (control)
		keyEvent (controlCode, false);
	if (shift)
		keyEvent (shiftCode, false);
}

void InputSimulator::keyDown (unsigned long keysym) { keyEvent (keycodeOf (keysym), true); }

void InputSimulator::keyUp (unsigned long keysym) { keyEvent (keycodeOf (keysym), false); }

void InputSimulator::typeText (const std::string& text)
{
	for (const unsigned char c : text)
	{
		// Latin-1 characters are their own keysyms; a few control characters have keys of their own.
		KeySym sym = c;
		if (c == '\n')
			sym = XK_Return;
		else if (c == '\t')
			sym = XK_Tab;
		else if (c == '\b')
			sym = XK_BackSpace;
		const KeyCode code = XKeysymToKeycode (connection, sym);
		if (code == 0)
			throw HostError (std::string ("no key types '") + static_cast<char> (c) + "'");
		// The keysym at the key's second level needs Shift.
		const bool shift = XkbKeycodeToKeysym (connection, code, 0, 0) != sym &&
		                   XkbKeycodeToKeysym (connection, code, 0, 1) == sym;
		// Shift is set only when the keysym is absent at level 0 but present at level 1. A keysym
		// found at neither level is typed without Shift, and key looks its keycode up again.
		key (sym, shift);
	}
}

PixelPoint InputSimulator::pointer () const
{
	Window root = 0, child = 0;
	int rootX = 0, rootY = 0, x = 0, y = 0;
	unsigned int mask = 0;
	// The position comes back relative to the target window, the inverse of the translation moveTo
	// makes. Root coordinates and the button mask are discarded.
	XQueryPointer (connection, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
	return {x, y};
}

} // namespace grundmoor::testhost
