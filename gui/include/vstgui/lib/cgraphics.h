// Geometry, colours, input state, fonts and bitmaps.
#pragma once

#include "vstguibase.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Only the cairo surface type is declared here, which is enough for the pointer members and
// getters below without pulling cairo into every file that includes this header.
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

// A plain value pair: offset, += and -= change the point in place and return it so calls can
// chain, while the binary + and - leave both operands unchanged and return a new point.
struct CPoint
{
	CCoord x {0.}, y {0.};

	constexpr CPoint () = default;
	constexpr CPoint (CCoord x_, CCoord y_) : x (x_), y (y_) {}

	// Chaining example: CPoint (1, 2).offset (3, 4).offset (-1, 0) ends at (3, 6).
	CPoint& offset (CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
	CPoint& offset (const CPoint& p) { return offset (p.x, p.y); }
	CPoint& operator+= (const CPoint& p) { return offset (p.x, p.y); }
	CPoint& operator-= (const CPoint& p) { return offset (-p.x, -p.y); }
	CPoint operator+ (const CPoint& p) const { return {x + p.x, y + p.y}; }
	CPoint operator- (const CPoint& p) const { return {x - p.x, y - p.y}; }
	CPoint operator- () const { return {-x, -y}; }
	// Coordinates are compared exactly, with no tolerance, so results of different arithmetic
	// paths may compare unequal.
	bool operator== (const CPoint& p) const { return x == p.x && y == p.y; }
	bool operator!= (const CPoint& p) const { return !(*this == p); }
};

// Stored as four edges rather than origin and size, so width and height are always derived as
// right - left and bottom - top.
struct CRect
{
	CCoord left {0.}, top {0.}, right {0.}, bottom {0.};

	constexpr CRect () = default;
	constexpr CRect (CCoord l, CCoord t, CCoord r, CCoord b) : left (l), top (t), right (r), bottom (b) {}
	// The second point is a size, not a corner: origin (10, 20) with size (30, 40) gives left 10,
	// top 20, right 40, bottom 60.
	constexpr CRect (const CPoint& origin, const CPoint& size)
	: left (origin.x), top (origin.y), right (origin.x + size.x), bottom (origin.y + size.y) {}

	CCoord getWidth () const { return right - left; }
	CCoord getHeight () const { return bottom - top; }
	// Keeps the left edge fixed and moves the right one; setHeight likewise keeps the top.
	CRect& setWidth (CCoord w) { right = left + w; return *this; }
	CRect& setHeight (CCoord h) { bottom = top + h; return *this; }
	CPoint getTopLeft () const { return {left, top}; }
	CPoint getTopRight () const { return {right, top}; }
	CPoint getBottomLeft () const { return {left, bottom}; }
	CPoint getBottomRight () const { return {right, bottom}; }
	CPoint getSize () const { return {getWidth (), getHeight ()}; }
	// For left 10 and width 30 the centre x is 10 + 15 = 25; with fractional halves the result is
	// not rounded.
	CPoint getCenter () const { return {left + getWidth () / 2., top + getHeight () / 2.}; }
	CRect& setTopLeft (const CPoint& p) { left = p.x; top = p.y; return *this; }
	CRect& setBottomRight (const CPoint& p) { right = p.x; bottom = p.y; return *this; }
	// Keeps the top-left corner and moves the right and bottom edges.
	CRect& setSize (const CPoint& s) { right = left + s.x; bottom = top + s.y; return *this; }

	CRect& offset (CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
	CRect& offset (const CPoint& p) { return offset (p.x, p.y); }
	// Implemented as an offset by the distance to the target, so the size is kept: (10, 20, 40,
	// 60) moved to (0, 0) becomes (0, 0, 30, 40).
	CRect& moveTo (CCoord x, CCoord y) { return offset (x - left, y - top); }
	CRect& moveTo (const CPoint& p) { return moveTo (p.x, p.y); }
	// Each side moves by the amount, so the width shrinks by 2 * dx; an inset larger than half the
	// width leaves right < left, which isEmpty then reports and normalize would swap.
	CRect& inset (CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
	CRect& inset (const CPoint& p) { return inset (p.x, p.y); }
	// A negative inset, so the rectangle grows by dx on the left and on the right.
	CRect& extend (CCoord dx, CCoord dy) { return inset (-dx, -dy); }
	CRect& centerInside (const CRect& r)
	{
		// Centring a 30 by 40 rectangle in (0, 0, 100, 100) moves its top-left to (35, 30); if
		// this one is larger, the offset goes negative and it overhangs r evenly.
		return moveTo (r.left + (r.getWidth () - getWidth ()) / 2., r.top + (r.getHeight () - getHeight ()) / 2.);
	}

	// Written as a negated "both extents positive" test, so a zero width, a negative width or a
	// NaN edge all count as empty.
	bool isEmpty () const { return !(right > left && bottom > top); }
	// Half-open: the right and bottom edges are outside.
	bool pointInside (const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
	// Strict comparisons: rectangles that only share an edge, such as left 0 right 10 and left 10
	// right 20, do not overlap, which matches the half-open pointInside.
	bool rectOverlap (const CRect& r) const
	{
		return right > r.left && left < r.right && bottom > r.top && top < r.bottom;
	}
	// Intersection; empty when the two do not overlap.
	CRect& bound (const CRect& r)
	{
		// Clamping the far edges afterwards keeps the result well-formed: (0, 0, 10, 10) bounded
		// by (20, 20, 30, 30) first gets left 20 and right 10, then right is raised to 20, giving
		// an empty rectangle at (20, 20).
		left = std::max (left, r.left);
		top = std::max (top, r.top);
		right = std::min (right, r.right);
		bottom = std::min (bottom, r.bottom);
		if (right < left) right = left;
		if (bottom < top) bottom = top;
		return *this;
	}
	CRect& unite (const CRect& r)
	{
		// Empty rectangles are ignored on either side, so an empty one lying far away never
		// stretches the union toward its position; an empty this simply takes r.
		if (r.isEmpty ())
			return *this;
		if (isEmpty ())
			return *this = r;
		left = std::min (left, r.left);
		top = std::min (top, r.top);
		right = std::max (right, r.right);
		bottom = std::max (bottom, r.bottom);
		return *this;
	}
	CRect& normalize ()
	{
		// Swaps edges of a rectangle built from two corners in either order, for example from a
		// drag that went up or left.
		if (left > right) std::swap (left, right);
		if (top > bottom) std::swap (top, bottom);
		return *this;
	}
	bool operator== (const CRect& r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!= (const CRect& r) const { return !(*this == r); }
};

// Eight bits per channel; a default-constructed colour is opaque white.
struct CColor
{
	uint8_t red {255}, green {255}, blue {255}, alpha {255};

	constexpr CColor () = default;
	constexpr CColor (uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : red (r), green (g), blue (b), alpha (a) {}

	constexpr bool operator== (const CColor& c) const
	{
		return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
	}
	constexpr bool operator!= (const CColor& c) const { return !(*this == c); }
	uint8_t getRed () const { return red; }
	uint8_t getGreen () const { return green; }
	uint8_t getBlue () const { return blue; }
	uint8_t getAlpha () const { return alpha; }
	void setAlpha (uint8_t a) { alpha = a; }
};

// Unlike the CColor default constructor, the defaults here give opaque black.
constexpr CColor MakeCColor (uint8_t r = 0, uint8_t g = 0, uint8_t b = 0, uint8_t a = 255) { return {r, g, b, a}; }

// Transparent is white with alpha 0; equality compares all four channels, so it is not equal to
// black with alpha 0.
constexpr CColor kTransparentCColor {255, 255, 255, 0};
constexpr CColor kBlackCColor {0, 0, 0, 255};
constexpr CColor kWhiteCColor {255, 255, 255, 255};
constexpr CColor kGreyCColor {127, 127, 127, 255};
constexpr CColor kRedCColor {255, 0, 0, 255};
constexpr CColor kGreenCColor {0, 255, 0, 255};
constexpr CColor kBlueCColor {0, 0, 255, 255};
constexpr CColor kYellowCColor {255, 255, 0, 255};
constexpr CColor kCyanCColor {0, 255, 255, 255};
constexpr CColor kMagentaCColor {255, 0, 255, 255};

// Mouse buttons and modifier keys of one event.
enum CButton : int32_t
{
	// Each value is a single bit, so buttons, modifiers and the double-click flag combine with |
	// into one state word.
	kLButton = 1 << 1,
	kMButton = 1 << 2,
	kRButton = 1 << 3,
	kShift = 1 << 4,
	kControl = 1 << 5,
	kAlt = 1 << 6,
	kApple = 1 << 7,
	kButton4 = 1 << 8,
	kButton5 = 1 << 9,
	// kDoubleClick shares that word but belongs to neither mask used by getButtonState or
	// getModifierState.
	kDoubleClick = 1 << 10,
};
// Aliases of existing bits, so testing kZoomModifier tests Shift and kDefaultValueModifier tests
// Control.
constexpr int32_t kZoomModifier = kShift;       // fine steps while dragging
constexpr int32_t kDefaultValueModifier = kControl;

// Wraps the combined flag word; the implicit conversions to and from int32_t let it be compared
// with and passed as a plain int.
struct CButtonState
{
	constexpr CButtonState (int32_t s = 0) : state (s) {}
	// Example: kLButton | kShift | kDoubleClick is 2 + 16 + 1024 = 1042, for which getButtonState
	// gives 2 and getModifierState gives 16.
	int32_t getButtonState () const { return state & (kLButton | kMButton | kRButton | kButton4 | kButton5); }
	int32_t getModifierState () const { return state & (kShift | kControl | kAlt | kApple); }
	bool isLeftButton () const { return (state & kLButton) != 0; }
	bool isRightButton () const { return (state & kRButton) != 0; }
	bool isDoubleClick () const { return (state & kDoubleClick) != 0; }
	int32_t operator() () const { return state; }
	int32_t operator& (int32_t mask) const { return state & mask; }
	CButtonState& operator|= (int32_t s) { state |= s; return *this; }
	bool operator== (const CButtonState& o) const { return state == o.state; }
	bool operator!= (const CButtonState& o) const { return state != o.state; }
	operator int32_t () const { return state; }

	int32_t state {0};
};

enum CMouseEventResult
{
	kMouseEventNotImplemented = 0,
	kMouseEventHandled,
	kMouseEventNotHandled,
	kMouseDownEventHandledButDontNeedMovedOrUpEvents,
	kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum CHoriTxtAlign
{
	kLeftText = 0,
	kCenterText,
	kRightText
};

enum CDrawStyle
{
	kDrawStroked = 0,
	kDrawFilled,
	kDrawFilledAndStroked
};

enum CDrawModeFlags : int32_t
{
	kAliasing = 0,
	kAntiAliasing = 1,
	kNonIntegralMode = 0xF000000,
};

// A value type: the dash lengths are held in its own vector, and equality compares cap, join,
// phase and every dash length.
class CLineStyle
{
public:
	enum LineCap { kLineCapButt = 0, kLineCapRound, kLineCapSquare };
	enum LineJoin { kLineJoinMiter = 0, kLineJoinRound, kLineJoinBevel };
	using CoordVector = std::vector<CCoord>;

	// With the defaults, the style has a butt cap, a miter join, phase 0 and an empty dash list.
	CLineStyle (LineCap cap = kLineCapButt, LineJoin join = kLineJoinMiter, CCoord dashPhase = 0.,
	            const CoordVector& dashLengths = {})
	: cap (cap), join (join), dashPhase (dashPhase), dashLengths (dashLengths) {}

	LineCap getLineCap () const { return cap; }
	LineJoin getLineJoin () const { return join; }
	CCoord getDashPhase () const { return dashPhase; }
	const CoordVector& getDashLengths () const { return dashLengths; }
	void setLineCap (LineCap c) { cap = c; }
	void setLineJoin (LineJoin j) { join = j; }
	void setDashPhase (CCoord p) { dashPhase = p; }
	void setDashLengths (const CoordVector& d) { dashLengths = d; }
	bool operator== (const CLineStyle& o) const
	{
		return cap == o.cap && join == o.join && dashPhase == o.dashPhase && dashLengths == o.dashLengths;
	}

private:
	LineCap cap;
	LineJoin join;
	CCoord dashPhase;
	CoordVector dashLengths;
};

extern const CLineStyle kLineSolid;
extern const CLineStyle kLineOnOffDash;

// Keys: character is a Unicode code point (0 for a virtual key), virt one of the VKEY_ values.
enum VirtualKey : unsigned char
{
	VKEY_BACK = 1, VKEY_TAB, VKEY_CLEAR, VKEY_RETURN, VKEY_PAUSE, VKEY_ESCAPE, VKEY_SPACE, VKEY_NEXT,
	VKEY_END, VKEY_HOME, VKEY_LEFT, VKEY_UP, VKEY_RIGHT, VKEY_DOWN, VKEY_PAGEUP, VKEY_PAGEDOWN,
	VKEY_SELECT, VKEY_PRINT, VKEY_ENTER, VKEY_SNAPSHOT, VKEY_INSERT, VKEY_DELETE, VKEY_HELP
};
// These bits differ from CButton's (Shift is 1 here and 16 there), so key modifiers must be
// mapped, not cast, into a button state.
enum ModifierKey : unsigned char
{
	MODIFIER_SHIFT = 1 << 0,
	MODIFIER_ALTERNATE = 1 << 1,
	MODIFIER_COMMAND = 1 << 2,
	MODIFIER_CONTROL = 1 << 3
};
// The virtual keys start at 1, so the default virt of 0 is not a virtual key; the modifier field
// holds ModifierKey bits.
struct VstKeyCode
{
	int32_t character {0};
	unsigned char virt {0};
	unsigned char modifier {0};
};

// Bit flags with normal as 0, so a face is tested with a mask and a plain style is 0.
enum CTxtFace : int32_t
{
	kNormalFace = 0,
	kBoldFace = 1 << 1,
	kItalicFace = 1 << 2,
	kUnderlineFace = 1 << 3,
	kStrikethroughFace = 1 << 4
};

// A font description: family name, size in points and face style.
class CFontDesc : public CBaseObject
{
public:
	// A null name becomes the empty string, here and in setName, so name never has to be built
	// from a null pointer.
	CFontDesc (UTF8StringPtr name = "", CCoord size = 0., int32_t style = kNormalFace)
	: name (name ? name : ""), size (size), style (style) {}
	// The base part is default-constructed rather than copied from o; only the name, size and
	// style are taken over.
	CFontDesc (const CFontDesc& o) : CBaseObject (), name (o.name), size (o.size), style (o.style) {}

	const std::string& getName () const { return name; }
	CCoord getSize () const { return size; }
	int32_t getStyle () const { return style; }
	void setName (UTF8StringPtr n) { name = n ? n : ""; }
	void setSize (CCoord s) { size = s; }
	void setStyle (int32_t s) { style = s; }
	// Sizes are compared exactly: 12 equals 12.0 but not 12.5.
	bool operator== (const CFontDesc& o) const { return name == o.name && size == o.size && style == o.style; }

private:
	std::string name;
	CCoord size;
	int32_t style;
};
using CFontRef = CFontDesc*;

// Predefined "Arial" fonts; never released by users.
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig; // 18
extern const CFontRef kNormalFontBig;     // 14
extern const CFontRef kNormalFont;        // 12
extern const CFontRef kNormalFontSmall;   // 11
extern const CFontRef kNormalFontSmaller; // 10
extern const CFontRef kNormalFontVerySmall; // 9
extern const CFontRef kSymbolFont;

class CDrawContext;

// A bitmap loaded from a PNG file; drawn unscaled (one image pixel per point).
class CBitmap : public CBaseObject
{
public:
	// Explicit so that a std::string is never silently turned into a bitmap.
	explicit CBitmap (const std::string& pngPath);
	// An empty image of the given size (transparent), e.g. for tests.
	CBitmap (CCoord width, CCoord height);
	~CBitmap () noexcept override;
	// Copying is disabled, so two bitmaps never hold the same surface pointer or the same cache of
	// scaled pictures.
	CBitmap (const CBitmap&) = delete;
	CBitmap& operator= (const CBitmap&) = delete;

	bool isLoaded () const { return surface != nullptr; }
	CCoord getWidth () const { return width; }
	CCoord getHeight () const { return height; }
	const std::string& getPath () const { return path; }
	// Draws the part of the image that starts at offset into rect, clipped to rect.
	virtual void draw (CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint (0, 0),
	                   float alpha = 1.f);

	cairo_surface_t* getSurface () const { return surface; }

	// The image as a draw context last drew it at some scale and sub-pixel placement, in device
	// pixels (the draw context's business: it draws from them instead of scaling the image again).
	struct ScaledPicture
	{
		double m11 {0.}, m22 {0.}, subX {0.}, subY {0.}, width {0.}, height {0.}, offsetX {0.}, offsetY {0.};
		float alpha {1.f};
		cairo_surface_t* surface {nullptr};
		uint64_t lastUse {0};
	};
	// Returns a mutable reference so callers can add and drop entries in place; adding to the
	// vector can invalidate earlier references to its elements.
	std::vector<ScaledPicture>& getScaledPictures () { return scaledPictures; }

private:
	std::string path;
	cairo_surface_t* surface {nullptr};
	CCoord width {0}, height {0};
	std::vector<ScaledPicture> scaledPictures;
};

// Two-colour vertical gradient, enough for button backgrounds.
class CGradient : public CBaseObject
{
public:
	CGradient (const CColor& start, const CColor& end) : startColor (start), endColor (end) {}
	// Both position arguments are ignored and only the two colours are kept; the object comes from
	// new, and what releases it is up to the caller.
	static CGradient* create (double /*start*/, double /*end*/, const CColor& c1, const CColor& c2)
	{
		return new CGradient (c1, c2);
	}
	const CColor& getStartColor () const { return startColor; }
	const CColor& getEndColor () const { return endColor; }

private:
	CColor startColor, endColor;
};

// Replaces invalid UTF-8 sequences with U+FFFD so that text drawing never fails.
std::string sanitizeUTF8 (const std::string& text);
// Appends the UTF-8 encoding of a code point (invalid ones become U+FFFD).
void appendUTF8 (std::string& out, int32_t codePoint);

} // namespace VSTGUI
