// CControl and the standard controls: text display, label, text edit, text button, knob.
#include "vstgui/lib/controls.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

//------------------------------------------------------------------------
CControl::CControl (const CRect& s, IControlListener* l, int32_t t, CBitmap* bg)
: CView (s), tag (t), listener (l)
{
	// setBackground may mark the view dirty; the flag is cleared just after, so a newly made
	// control never starts out dirty.
	if (bg)
		setBackground (bg);
	dirty = false;
}

// The copy gets the original's value range, tag and listener, but its edit count starts at zero:
// it is never inside an edit the original began, and an endEdit on it does nothing until it begins
// its own.
CControl::CControl (const CControl& o)
: CView (o), value (o.value), vmin (o.vmin), vmax (o.vmax), defaultValue (o.defaultValue), tag (o.tag),
  listener (o.listener), editing (0)
{
}

CControl::~CControl () noexcept = default;

// Non-finite input (NaN or an infinity) is dropped and the old value kept. A finite value is
// stored and then clamped by bounceValue. The listener is not told; callers follow with
// valueChanged when they need to.
void CControl::setValue (float val)
{
	if (!std::isfinite (val))
		return;
	value = val;
	bounceValue ();
}

// The isfinite test runs before the clamp because std::clamp would let a NaN through. Mapping
// example: vmin 20, vmax 20000, input 0.5 gives 20 + 0.5 × 19980 = 10010; an input of 1.5 is
// clamped to 1 and gives vmax.
void CControl::setValueNormalized (float val)
{
	if (!std::isfinite (val))
		return;
	val = std::clamp (val, 0.f, 1.f);
	setValue (vmin + val * (vmax - vmin));
}

float CControl::getValueNormalized () const
{
	const float range = vmax - vmin;
	// Written as !(range > 0) so that a NaN range also returns 0, as a zero or inverted range
	// does. Example: value 10010 in 20..20000 gives 0.5; a value outside the range still comes
	// back inside 0..1.
	if (!(range > 0.f))
		return 0.f;
	return std::clamp ((value - vmin) / range, 0.f, 1.f);
}

void CControl::bounceValue ()
{
	// The bounds are sorted because std::clamp needs lo ≤ hi, and vmin may be set above vmax.
	const float lo = std::min (vmin, vmax), hi = std::max (vmin, vmax);
	value = std::clamp (value, lo, hi);
}

// Setting the tag it already has is a no-op. Otherwise the listener hears once before the change
// and once after it.
void CControl::setTag (int32_t val)
{
	if (val == tag)
		return;
	if (listener)
		listener->controlTagWillChange (this);
	tag = val;
	if (listener)
		listener->controlTagDidChange (this);
}

void CControl::beginEdit ()
{
	// editing counts nested edits, and only the outermost begin and end reach the listener.
	// Example: beginEdit, beginEdit, endEdit sends only controlBeginEdit; the second endEdit then
	// sends controlEndEdit.
	if (editing++ == 0)
	{
		if (listener)
			listener->controlBeginEdit (this);
	}
}

void CControl::endEdit ()
{
	// An endEdit with no open edit is ignored, so the count never goes below zero.
	if (editing <= 0)
		return;
	if (--editing == 0)
	{
		if (listener)
			listener->controlEndEdit (this);
	}
}

void CControl::valueChanged ()
{
	if (listener)
		listener->valueChanged (this);
}

//------------------------------------------------------------------------
CParamDisplay::CParamDisplay (const CRect& s, CBitmap* bg, int32_t st) : CControl (s, nullptr, -1, bg), style (st)
{
	font = kSystemFont;
}

CParamDisplay::CParamDisplay (const CParamDisplay& o)
: CControl (o), font (o.font), fontColor (o.fontColor), backColor (o.backColor), frameColor (o.frameColor),
  frameWidth (o.frameWidth), horiAlign (o.horiAlign), textInset (o.textInset), style (o.style),
  antialias (o.antialias)
{
}

void CParamDisplay::setFont (CFontRef f)
{
	if (f)
		font = f;
	setDirty ();
}

void CParamDisplay::setTransparency (bool state)
{
	CControl::setTransparency (state);
	setDirty ();
}

std::string CParamDisplay::getDisplayText () const
{
	char buffer[32];
	// Two decimals: a value of 0.456 shows as "0.46".
	std::snprintf (buffer, sizeof (buffer), "%.2f", static_cast<double> (value));
	return buffer;
}

void CParamDisplay::drawBack (CDrawContext* context)
{
	// A background bitmap takes the place of the fill colour, and a transparent display draws no
	// fill at all.
	if (background)
		background->draw (context, size);
	else if (!transparent)
	{
		context->setFillColor (backColor);
		context->drawRect (size, kDrawFilled);
	}
	// The frame rectangle is inset by half the line width so that the stroke stays inside the
	// view. Example: width 2 gives an inset of 1, and the stroke covers 0 to 2 from each edge.
	if (!(style & kNoFrame) && frameWidth > 0. && !transparent)
	{
		context->setLineWidth (frameWidth);
		context->setFrameColor (frameColor);
		CRect r = size;
		r.inset (frameWidth / 2., frameWidth / 2.);
		context->drawRect (r, kDrawStroked);
	}
}

void CParamDisplay::drawText (CDrawContext* context, const std::string& text, const CRect& rect)
{
	// Nothing is drawn when text is switched off by style or the string is empty. A null font
	// falls back to the system font.
	if ((style & kNoTextStyle) || text.empty ())
		return;
	CRect r = rect;
	r.inset (textInset.x, textInset.y);
	context->setFont (font ? font.get () : kSystemFont);
	context->setFontColor (fontColor);
	context->drawString (text.c_str (), r, horiAlign, antialias);
}

void CParamDisplay::draw (CDrawContext* context)
{
	// kNoDrawStyle paints nothing, but the view is still marked clean.
	if (!(style & kNoDrawStyle))
	{
		drawBack (context);
		drawText (context, getDisplayText (), size);
	}
	setDirty (false);
}

//------------------------------------------------------------------------
CTextLabel::CTextLabel (const CRect& s, const UTF8String& txt, CBitmap* bg, int32_t st)
: CParamDisplay (s, bg, st), text (txt.getString ())
{
}

void CTextLabel::setText (const std::string& txt)
{
	// Setting the same text again causes no repaint.
	if (txt == text)
		return;
	text = txt;
	invalid ();
}

//------------------------------------------------------------------------
namespace {
size_t prevCodePoint (const std::string& s, size_t pos)
{
	if (pos == 0)
		return 0;
	--pos;
	// Steps back over UTF-8 continuation bytes (top bits 10) to the lead byte of the previous
	// character. Example: a two-byte character at bytes 0–1 with pos 2 gives pos 1, a continuation
	// byte, and then 0.
	while (pos > 0 && (static_cast<unsigned char> (s[pos]) & 0xC0) == 0x80)
		--pos;
	return pos;
}
size_t nextCodePoint (const std::string& s, size_t pos)
{
	// At or past the end it returns size, so moving right at the end stays put.
	if (pos >= s.size ())
		return s.size ();
	++pos;
	while (pos < s.size () && (static_cast<unsigned char> (s[pos]) & 0xC0) == 0x80)
		++pos;
	return pos;
}
} // namespace

CTextEdit::CTextEdit (const CRect& s, IControlListener* l, int32_t t, const UTF8String& txt, CBitmap* bg, int32_t st)
: CTextLabel (s, txt, bg, st)
{
	// Set here because CParamDisplay hands CControl a null listener and tag −1.
	listener = l;
	tag = t;
	editBuffer = text;
}

CTextEdit::~CTextEdit () noexcept = default;

void CTextEdit::setText (const std::string& txt)
{
	// The text is sanitized before it is stored. While editing, the buffer is replaced too, and
	// the caret and anchor collapse to its end, since old offsets may not fit the new text.
	CTextLabel::setText (sanitizeUTF8 (txt));
	if (!editingText)
		editBuffer = text;
	else
	{
		editBuffer = text;
		caret = selectionAnchor = editBuffer.size ();
	}
}

bool CTextEdit::eraseSelection ()
{
	// Returns whether anything was removed, so that Backspace and Delete erase only one character
	// when no selection existed. Example: anchor 5, caret 2 erases 3 bytes from 2 and leaves both
	// at 2.
	if (selectionAnchor == caret)
		return false;
	const size_t from = std::min (selectionAnchor, caret);
	editBuffer.erase (from, std::max (selectionAnchor, caret) - from);
	caret = selectionAnchor = from;
	return true;
}

void CTextEdit::takeFocus ()
{
	CFrame* frame = getFrame ();
	// When another view holds the focus, the frame is asked to move it here; the real start of
	// editing then happens on the second pass.
	if (frame && frame->getFocusView () != this)
	{
		frame->setFocusView (this); // comes back here with the focus set
		return;
	}
	// A second call during an edit must not reset textBeforeEdit or the selection.
	if (editingText)
		return;
	editingText = true;
	bWasReturnPressed = false;
	textBeforeEdit = text;
	editBuffer = text;
	// The whole text is selected, as a platform text field does on focus: typing replaces it.
	selectionAnchor = 0;
	caret = editBuffer.size ();
	invalid ();
	if (frame)
		frame->updateKeyboardFocus ();
}

void CTextEdit::looseFocus ()
{
	// Losing focus keeps what was typed. Escape clears editingText first, so for it this commits
	// nothing.
	if (editingText)
		commit ();
}

void CTextEdit::commit ()
{
	// editingText is cleared before the frame and the listener are called. A looseFocus reached
	// from them finds no edit and does not commit a second time.
	editingText = false;
	text = editBuffer;
	invalid ();
	if (CFrame* frame = getFrame ())
		frame->updateKeyboardFocus ();
	// The listener gets the change wrapped in a full begin/end, just as a completed gesture would
	// produce.
	beginEdit ();
	valueChanged ();
	endEdit ();
}

void CTextEdit::insertText (const std::string& utf8)
{
	if (!editingText)
		return;
	std::string clean;
	// Control characters below 0x20 and DEL are dropped, so tabs and newlines in pasted text
	// vanish. Bytes at or above 0x80 are kept, so multibyte UTF-8 survives.
	for (char c : sanitizeUTF8 (utf8))
		if (static_cast<unsigned char> (c) >= 0x20 && c != 0x7F)
			clean += c;
	eraseSelection ();
	editBuffer.insert (caret, clean);
	caret += clean.size ();
	selectionAnchor = caret;
	// With immediateTextChange the listener hears of every insertion, outside any begin/end edit.
	// Note that text itself only changes on commit.
	if (immediateTextChange)
		valueChanged ();
	invalid ();
}

int32_t CTextEdit::onKeyDown (VstKeyCode& key)
{
	// Returns 1 for a key used and −1 otherwise; outside an edit every key is left to others.
	if (!editingText)
		return -1;
	CFrame* frame = getFrame ();
	switch (key.virt)
	{
		case VKEY_BACK:
			// Backspace removes the selection when there is one, or else the whole code point
			// before the caret.
			if (!eraseSelection () && caret > 0)
			{
				const size_t p = prevCodePoint (editBuffer, caret);
				editBuffer.erase (p, caret - p);
				caret = selectionAnchor = p;
			}
			invalid ();
			return 1;
		case VKEY_DELETE:
			// Delete removes the code point after the caret, and the caret stays where it is.
			if (!eraseSelection () && caret < editBuffer.size ())
				editBuffer.erase (caret, nextCodePoint (editBuffer, caret) - caret);
			invalid ();
			return 1;
		case VKEY_SPACE: insertText (" "); return 1; // hosts forward Space as a virtual key
		// Moving the caret ends the selection; Left and Right first go to its edge.
		case VKEY_HOME: caret = selectionAnchor = 0; invalid (); return 1;
		case VKEY_END: caret = selectionAnchor = editBuffer.size (); invalid (); return 1;
		case VKEY_LEFT:
			// With a selection, Left lands on its start; without one, it moves back one code
			// point.
			caret = selectionAnchor != caret ? std::min (selectionAnchor, caret) : prevCodePoint (editBuffer, caret);
			selectionAnchor = caret;
			invalid ();
			return 1;
		case VKEY_RIGHT:
			caret = selectionAnchor != caret ? std::max (selectionAnchor, caret) : nextCodePoint (editBuffer, caret);
			selectionAnchor = caret;
			invalid ();
			return 1;
		case VKEY_RETURN:
		case VKEY_ENTER:
		{
			// keep holds a reference, so the view outlives any release that the focus change or
			// the listener may cause. With no frame to move the focus, commit is called directly.
			SharedPointer<CView> keep (this);
			bWasReturnPressed = true;
			if (frame)
				frame->setFocusView (nullptr);
			else
				commit ();
			return 1;
		}
		case VKEY_ESCAPE:
		{
			SharedPointer<CView> keep (this);
			// Escape restores the buffer and leaves editing before the focus is taken away. text
			// never changed during the edit, so no listener hears anything.
			editBuffer = textBeforeEdit;
			editingText = false;
			bWasReturnPressed = false;
			if (frame && frame->getFocusView () == this)
				frame->setFocusView (nullptr);
			if (frame)
				frame->updateKeyboardFocus ();
			invalid ();
			return 1;
		}
		default: break;
	}
	// A key with no virtual code but a printable character is encoded as UTF-8 and typed.
	if (key.virt == 0 && key.character >= 0x20 && key.character != 0x7F)
	{
		std::string s;
		appendUTF8 (s, key.character);
		insertText (s);
		return 1;
	}
	return -1;
}

CMouseEventResult CTextEdit::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	// A click first takes the focus, which selects all; if editing then started, the caret moves
	// to the boundary nearest the click.
	takeFocus ();
	if (editingText)
	{
		// Caret to the nearest character boundary.
		CRect r = size;
		r.inset (textInset.x, textInset.y);
		const CFontDesc& f = font ? *font : *kSystemFont;
		const CCoord full = FontMetrics::stringWidth (f, editBuffer);
		// x0 is where the text begins for its alignment. Example: with the inset rectangle 100
		// wide and the text 40 wide, centred text starts 30 in from the left.
		CCoord x0 = horiAlign == kLeftText ? r.left : horiAlign == kRightText ? r.right - full
		                                                                         : r.left + (r.getWidth () - full) / 2.;
		size_t best = 0;
		CCoord bestDist = std::fabs (where.x - x0);
		// Each code-point boundary is tried by measuring the prefix width. The p > 0 test skips
		// the loop for an empty buffer. Example: "ab" with prefix widths 0, 7 and 14, x0 10 and a
		// click at 22 gives distances 12, 5 and 2, so the caret goes to 2.
		for (size_t p = nextCodePoint (editBuffer, 0); p <= editBuffer.size () && p > 0;
		     p = p < editBuffer.size () ? nextCodePoint (editBuffer, p) : editBuffer.size () + 1)
		{
			const CCoord d = std::fabs (where.x - (x0 + FontMetrics::stringWidth (f, editBuffer.substr (0, p))));
			if (d < bestDist)
			{
				bestDist = d;
				best = p;
			}
			if (p == editBuffer.size ())
				break;
		}
		caret = selectionAnchor = best;
		invalid ();
	}
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::draw (CDrawContext* context)
{
	// Outside an edit the stored text is drawn as a label. During one, the edit buffer, the
	// selection and the caret are drawn instead.
	if (!editingText)
	{
		CTextLabel::draw (context);
		return;
	}
	drawBack (context);
	drawText (context, editBuffer, size);
	CRect r = size;
	r.inset (textInset.x, textInset.y);
	const CFontDesc& f = font ? *font : *kSystemFont;
	const CCoord full = FontMetrics::stringWidth (f, editBuffer);
	const CCoord x0 = horiAlign == kLeftText ? r.left : horiAlign == kRightText ? r.right - full
	                                                                             : r.left + (r.getWidth () - full) / 2.;
	// The caret's x is x0 plus the width of the text before it.
	const CCoord x = x0 + FontMetrics::stringWidth (f, editBuffer.substr (0, caret));
	CCoord ascent = 0., descent = 0.;
	FontMetrics::extents (f, ascent, descent);
	const CCoord cy = r.top + r.getHeight () / 2.;
	if (selectionAnchor != caret)
	{
		const CCoord xa = x0 + FontMetrics::stringWidth (f, editBuffer.substr (0, selectionAnchor));
		CColor shade = fontColor;
		// The selection is shaded in the font colour at a third of its alpha, so 255 becomes 85.
		shade.alpha = static_cast<uint8_t> (shade.alpha / 3);
		context->setFillColor (shade);
		context->drawRect (CRect (std::min (x, xa), cy - ascent / 2. - 2., std::max (x, xa), cy + ascent / 2. + 2.),
		                   kDrawFilled);
	}
	context->setLineWidth (1.);
	context->setFrameColor (fontColor);
	// The caret is a one-point line a little taller than the ascent, centred vertically in the
	// inset rectangle.
	context->drawLine (CPoint (x, cy - ascent / 2. - 1.), CPoint (x, cy + ascent / 2. + 1.));
	setDirty (false);
}

//------------------------------------------------------------------------
CTextButton::CTextButton (const CRect& s, IControlListener* l, int32_t t, const UTF8String& ttl, Style st)
: CControl (s, l, t), title (ttl.getString ()), style (st)
{
	font = kSystemFont;
	// The gradients are owned references: light grey to mid grey normally, and darker when
	// highlighted.
	gradient = owned (new CGradient (MakeCColor (220, 220, 220, 255), MakeCColor (180, 180, 180, 255)));
	gradientHighlighted = owned (new CGradient (MakeCColor (180, 180, 180, 255), MakeCColor (100, 100, 100, 255)));
}

CTextButton::CTextButton (const CTextButton& o)
: CControl (o), title (o.title), font (o.font), textColor (o.textColor), textColorHighlighted (o.textColorHighlighted),
  frameColor (o.frameColor), frameColorHighlighted (o.frameColorHighlighted), frameWidth (o.frameWidth),
  roundRadius (o.roundRadius), gradient (o.gradient), gradientHighlighted (o.gradientHighlighted), icon (o.icon),
  iconPosition (o.iconPosition), textAlignment (o.textAlignment), textMargin (o.textMargin), style (o.style)
{
}

void CTextButton::setTitle (const UTF8String& t)
{
	title = t.getString ();
	invalid ();
}

void CTextButton::setFont (CFontRef f)
{
	if (f)
		font = f;
	invalid ();
}

void CTextButton::setGradient (CGradient* g)
{
	gradient = g;
	invalid ();
}

void CTextButton::setGradientHighlighted (CGradient* g)
{
	gradientHighlighted = g;
	invalid ();
}

void CTextButton::setIcon (CBitmap* b)
{
	icon = b;
	invalid ();
}

void CTextButton::setStyle (Style s)
{
	style = s;
	invalid ();
}

void CTextButton::draw (CDrawContext* context)
{
	// Anything above 0.5 draws highlighted, so in practice this means a 0..1 range.
	const bool highlight = value > 0.5f;
	// Fill and frame share one (rounded) outline, half a frame width inside the view.
	const CCoord fw = std::max (frameWidth, 0.);
	CRect r = size;
	r.inset (fw / 2., fw / 2.);
	// Fill and stroke use the same path, and fw is the inset, so a negative frame width acts as 0.
	auto path = owned (context->createRoundRectGraphicsPath (r, roundRadius));
	if (CGradient* g = highlight ? gradientHighlighted.get () : gradient.get ())
		context->fillLinearGradient (path, *g, r.getTopLeft (), r.getBottomLeft ());
	if (fw > 0.)
	{
		// The line style is put back after the frame, so later drawing keeps its own style.
		const CLineStyle before = context->getLineStyle ();
		context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound));
		context->setLineWidth (fw);
		context->setFrameColor (highlight ? frameColorHighlighted : frameColor);
		context->drawGraphicsPath (path, CDrawContext::kPathStroked);
		context->setLineStyle (before);
	}
	CDrawMethods::drawIconAndText (context, icon.get (), iconPosition, textAlignment, textMargin, size, title,
	                               font.get (), highlight ? textColorHighlighted : textColor);
	setDirty (false);
}

CMouseEventResult CTextButton::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (mouseEditActive)
		return kMouseEventHandled; // a down without an up in between must not nest the edit
	mouseEditActive = true;
	// entryState is kept for the whole gesture. Kick style goes to vmax. Toggle goes to vmin when
	// it was at vmax and to vmax otherwise; example: vmin 0, vmax 1, entry 0.3 gives 1.
	entryState = value;
	beginEdit ();
	value = style == kKickStyle ? vmax : (entryState == vmax ? vmin : vmax);
	(void)where;
	invalid ();
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!isEditing ())
		return kMouseEventNotHandled;
	if (buttons & kLButton)
	{
		// While the button is held, the value shows pressed inside the button and released
		// outside. For toggle, released is the entry value; for kick, it is vmin. The listener
		// hears nothing until the mouse is released.
		const bool inside = hitTest (where, buttons);
		const float pressed = style == kKickStyle ? vmax : (entryState == vmax ? vmin : vmax);
		const float released = style == kKickStyle ? vmin : entryState;
		const float newValue = inside ? pressed : released;
		if (newValue != value)
		{
			value = newValue;
			invalid ();
		}
	}
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseUp (CPoint& where, const CButtonState& buttons)
{
	// An up without a matching down is ignored.
	if (!mouseEditActive || !isEditing ())
		return kMouseEventHandled;
	mouseEditActive = false;
	SharedPointer<CView> keep (this);
	const bool inside = hitTest (where, buttons);
	const float pressed = style == kKickStyle ? vmax : (entryState == vmax ? vmin : vmax);
	const float released = style == kKickStyle ? vmin : entryState;
	value = inside ? pressed : released;
	// The listener hears only if the final value differs from entry. Kick sends vmax and then
	// vmin, two changes within one edit, so a release outside does nothing.
	if (value != entryState)
	{
		valueChanged ();
		if (style == kKickStyle)
		{
			value = vmin;
			valueChanged ();
		}
	}
	invalid ();
	endEdit ();
	return kMouseEventHandled;
}

CMouseEventResult CTextButton::onMouseCancel ()
{
	// Cancel restores the entry value without telling the listener, since nothing was sent during
	// the drag.
	if (mouseEditActive && isEditing ())
	{
		mouseEditActive = false;
		value = entryState;
		invalid ();
		endEdit ();
	}
	return kMouseEventHandled;
}

//------------------------------------------------------------------------
CKnob::CKnob (const CRect& s, IControlListener* l, int32_t t, CBitmap* bg, CBitmap* handle, const CPoint& off,
              int32_t ds)
: CControl (s, l, t, bg), drawStyle (ds), offset (off)
{
	setHandleBitmap (handle);
}

CKnob::CKnob (const CKnob& o)
: CControl (o), drawStyle (o.drawStyle), coronaColor (o.coronaColor), colorHandle (o.colorHandle),
  colorShadowHandle (o.colorShadowHandle), handleLineWidth (o.handleLineWidth), coronaInset (o.coronaInset),
  coronaOutlineWidthAdd (o.coronaOutlineWidthAdd), inset (o.inset), coronaLineStyle (o.coronaLineStyle),
  startAngle (o.startAngle), rangeAngle (o.rangeAngle), zoomFactor (o.zoomFactor), linearRange (o.linearRange),
  knobMode (o.knobMode), handleBitmap (o.handleBitmap), offset (o.offset)
{
}

void CKnob::setCoronaDashDotLengths (const CLineStyle::CoordVector& lengths)
{
	// If any length is negative or not finite, the whole list is rejected and the style is left as
	// it was.
	for (auto d : lengths)
		if (!std::isfinite (d) || d < 0.)
			return;
	coronaLineStyle.setDashLengths (lengths);
	invalid ();
}

void CKnob::setHandleBitmap (CBitmap* bitmap)
{
	handleBitmap = bitmap;
	// The handle path is kept inside the view: half the bitmap width plus 2.5, so a 10-wide handle
	// gives 7.5. Without a bitmap the inset is 3.
	inset = bitmap ? bitmap->getWidth () / 2. + 2.5 : 3.;
	invalid ();
}

// Angles are in degrees. Example: start 135 and range 270 put the value 0.5 at 270, straight up.
double CKnob::angleForValue (float v) const { return startAngle + rangeAngle * static_cast<double> (v); }

float CKnob::valueFromPoint (const CPoint& where) const
{
	const CPoint c = size.getCenter ();
	const double dx = where.x - c.x, dy = where.y - c.y;
	if (dx == 0. && dy == 0.)
		return getValueNormalized ();
	double angle = std::atan2 (dy, dx) * 180. / M_PI; // clockwise on screen, 0 at three o'clock
	// The angle is made relative to startAngle within 0..360. Example: start 135, range 270,
	// pointer straight up at −90 gives fmod(−225) = −225, then +360 = 135, so the value is 0.5. A
	// click exactly on the centre keeps the current value.
	double rel = std::fmod (angle - startAngle, 360.);
	if (rel < 0.)
		rel += 360.;
	if (rangeAngle <= 0.f)
		return 0.f;
	if (rel <= rangeAngle)
		return static_cast<float> (rel / rangeAngle);
	// In the gap: the nearer end wins.
	return (rel - rangeAngle) < (360. - rel) ? 1.f : 0.f;
}

void CKnob::valueToPoint (CPoint& point) const
{
	const double a = angleForValue (getValueNormalized ()) * M_PI / 180.;
	const CPoint c = size.getCenter ();
	// The handle sits on an ellipse that is the view shrunk by inset on each side, so non-square
	// knobs draw an oval path.
	point = CPoint (c.x + std::cos (a) * (size.getWidth () / 2. - inset),
	                c.y + std::sin (a) * (size.getHeight () / 2. - inset));
}

CRect CKnob::getCoronaRect () const
{
	CRect r = size;
	r.inset (coronaInset, coronaInset);
	return r;
}

void CKnob::draw (CDrawContext* context)
{
	if (background)
		background->draw (context, size, offset);
	// The knob's own line styles stay with it; the line width carries over as everywhere.
	const CLineStyle before = context->getLineStyle ();
	// A handle bitmap takes the place of all corona and line drawing.
	if (handleBitmap)
		drawHandle (context);
	else
	{
		if (drawStyle & kCoronaOutline)
			drawCoronaOutline (context);
		if (drawStyle & kCoronaDrawing)
			drawCorona (context);
		if (!(drawStyle & kSkipHandleDrawing))
		{
			if (drawStyle & kHandleCircleDrawing)
				drawHandleAsCircle (context);
			else
				drawHandleAsLine (context);
		}
	}
	context->setLineStyle (before);
	setDirty (false);
}

void CKnob::drawCoronaOutline (CDrawContext* context) const
{
	double start = startAngle, end = static_cast<double> (startAngle) + rangeAngle;
	// Square ends do not reach round the corona's ends by themselves.
	if ((drawStyle & kCoronaLineCapButt) && getWidth () > 0.)
	{
		// Butt caps are stretched by an angle of widthAdd / width radians. Example: add 2 with
		// width 40 gives 0.05 rad, about 2.86 degrees, at each end.
		const double a = coronaOutlineWidthAdd / getWidth () * 180. / M_PI;
		start -= a;
		end += a;
	}
	CLineStyle style (kLineSolid);
	if (!(drawStyle & kCoronaLineCapButt))
		style.setLineCap (CLineStyle::kLineCapRound);
	context->setLineStyle (style);
	context->setLineWidth (handleLineWidth + coronaOutlineWidthAdd);
	context->setFrameColor (colorShadowHandle);
	context->drawArc (getCoronaRect (), static_cast<float> (start), static_cast<float> (end));
}

void CKnob::drawCorona (CDrawContext* context) const
{
	float v = getValueNormalized ();
	// Inverted flips the value first, and then either from-centre or the arc anchored at the end
	// is used.
	if (drawStyle & kCoronaInverted)
		v = 1.f - v;
	double from, to;
	if (drawStyle & kCoronaFromCenter)
	{
		// Arcs run clockwise: on the lower side the arc starts at the value.
		const double centre = angleForValue (0.5f), sweep = rangeAngle * (static_cast<double> (v) - 0.5);
		// Example: start 135, range 270 puts the centre at 270. v 0.75 gives a sweep of 67.5, so
		// 270 to 337.5; v 0.25 gives −67.5, so 202.5 to 270.
		from = std::min (centre, centre + sweep);
		to = std::max (centre, centre + sweep);
	}
	else if (drawStyle & kCoronaInverted)
	{
		to = static_cast<double> (startAngle) + rangeAngle;
		from = to - rangeAngle * static_cast<double> (v);
	}
	else
	{
		from = startAngle;
		to = from + rangeAngle * static_cast<double> (v);
	}
	// Round caps are used unless butt caps are asked for, and the dash pattern applies only
	// together with butt caps.
	if (!(drawStyle & kCoronaLineCapButt))
	{
		CLineStyle style (kLineSolid);
		style.setLineCap (CLineStyle::kLineCapRound);
		context->setLineStyle (style);
	}
	else if (drawStyle & kCoronaLineDashDot)
		context->setLineStyle (coronaLineStyle);
	else
		context->setLineStyle (kLineSolid);
	context->setLineWidth (handleLineWidth);
	context->setFrameColor (coronaColor);
	context->drawArc (getCoronaRect (), static_cast<float> (from), static_cast<float> (to));
}

void CKnob::drawHandleAsCircle (CDrawContext* context) const
{
	CPoint where;
	valueToPoint (where);
	// A one-point square grown by handleLineWidth on each side; a width of 3 gives a 7 × 7 circle.
	CRect r (where.x - 0.5, where.y - 0.5, where.x + 0.5, where.y + 0.5);
	r.extend (handleLineWidth, handleLineWidth);
	context->setLineStyle (kLineSolid);
	context->setLineWidth (0.5);
	context->setFrameColor (colorShadowHandle);
	context->setFillColor (colorHandle);
	context->drawEllipse (r, kDrawFilledAndStroked);
}

void CKnob::drawHandleAsLine (CDrawContext* context) const
{
	CPoint where;
	valueToPoint (where);
	const CPoint origin = size.getCenter ();
	context->setLineStyle (CLineStyle (CLineStyle::kLineCapRound));
	context->setLineWidth (handleLineWidth);
	// The shadow one point left of and below the handle.
	context->setFrameColor (colorShadowHandle);
	context->drawLine (CPoint (where.x - 1., where.y + 1.), CPoint (origin.x - 1., origin.y + 1.));
	context->setFrameColor (colorHandle);
	context->drawLine (where, origin);
}

void CKnob::drawHandle (CDrawContext* context) const
{
	CPoint where;
	valueToPoint (where);
	const CCoord w = handleBitmap->getWidth (), h = handleBitmap->getHeight ();
	// The handle bitmap is centred on the handle point and snapped to whole pixels.
	const CPoint topLeft (std::floor (where.x - w / 2.), std::floor (where.y - h / 2.));
	handleBitmap->draw (context, CRect (topLeft, CPoint (w, h)));
}

int32_t CKnob::dragModeFor (const CButtonState& buttons) const
{
	// The knob's own mode is used when it is 0 or above, then the frame's, then circular; unknown
	// values become circular. Alt swaps linear and circular, and relative circular with Alt
	// becomes linear.
	int32_t mode = knobMode >= 0 ? knobMode : (getFrame () ? getFrame ()->getKnobMode () : kCircularMode);
	if (mode != kRelativCircularMode && mode != kLinearMode)
		mode = kCircularMode;
	if (buttons & kAlt)
		return mode == kLinearMode ? kCircularMode : kLinearMode;
	return mode;
}

bool CKnob::pointerAngle (const CPoint& where, double& degrees) const
{
	const CPoint c = size.getCenter ();
	const double dx = where.x - c.x, dy = where.y - c.y;
	// There is no angle at the exact centre or for non-finite coordinates. The relative mode then
	// keeps its last angle.
	if (!std::isfinite (dx) || !std::isfinite (dy) || (dx == 0. && dy == 0.))
		return false;
	degrees = std::atan2 (dy, dx) * 180. / M_PI;
	return true;
}

CMouseEventResult CKnob::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (mouseState.active)
		return kMouseEventHandled; // a down without an up in between must not nest the edit
	// The default-value modifier without Alt resets the knob in one complete edit, with no drag
	// following.
	if ((buttons & kDefaultValueModifier) && !(buttons & kAlt))
	{
		beginEdit ();
		setValue (defaultValue);
		valueChanged ();
		invalid ();
		endEdit ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	// This edit stays open until onMouseUp or onMouseCancel ends it.
	beginEdit ();
	mouseState.firstPoint = where;
	mouseState.entryValue = getValueNormalized ();
	mouseState.mode = dragModeFor (buttons);
	mouseState.turned = 0.;
	mouseState.hasAngle = pointerAngle (where, mouseState.lastAngle);
	mouseState.active = true;
	if (mouseState.mode == kCircularMode)
		onMouseMoved (where, buttons); // circular mode jumps to the pointer
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!mouseState.active || !isEditing ())
		return kMouseEventNotHandled;
	float newValue;
	if (mouseState.mode == kLinearMode)
	{
		CCoord range = linearRange > 0. ? linearRange : 200.;
		if (buttons & kZoomModifier)
			range *= std::max (1.f, zoomFactor);
		// Moving up or right both raise the value. With the default range of 200, moving 50 up
		// adds 0.25. The zoom modifier enlarges the range, giving finer steps.
		const CCoord diff = (mouseState.firstPoint.y - where.y) + (where.x - mouseState.firstPoint.x);
		newValue = static_cast<float> (mouseState.entryValue + diff / range);
	}
	else if (mouseState.mode == kRelativCircularMode)
	{
		// The value follows the angle the pointer turns round the centre, step by step, so that
		// passing the gap at the bottom or turning on past an end is no jump.
		double angle = 0.;
		if (pointerAngle (where, angle))
		{
			if (mouseState.hasAngle)
				mouseState.turned += std::remainder (angle - mouseState.lastAngle, 360.);
			mouseState.lastAngle = angle;
			mouseState.hasAngle = true;
		}
		if (rangeAngle == 0.f || !std::isfinite (rangeAngle))
			return kMouseEventHandled; // no range to turn through
		// Example: a range of 270 and a turn of 27 degrees add 0.1 to the entry value.
		newValue = static_cast<float> (mouseState.entryValue + mouseState.turned / rangeAngle);
	}
	else
		newValue = valueFromPoint (where);
	if (!std::isfinite (newValue))
		return kMouseEventHandled;
	newValue = std::clamp (newValue, 0.f, 1.f);
	// The listener is told only when the clamped value really changes.
	if (newValue != getValueNormalized ())
	{
		setValueNormalized (newValue);
		invalid ();
		valueChanged ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp (CPoint&, const CButtonState&)
{
	if (mouseState.active)
	{
		mouseState.active = false;
		endEdit ();
	}
	return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseCancel ()
{
	if (mouseState.active)
	{
		mouseState.active = false;
		// Cancel puts back the value from the start of the drag, telling the listener only if it
		// differs.
		if (getValueNormalized () != mouseState.entryValue)
		{
			setValueNormalized (mouseState.entryValue);
			invalid ();
			valueChanged ();
		}
		endEdit ();
	}
	return kMouseEventHandled;
}

bool CKnob::onWheel (const CPoint&, float distance, const CButtonState& buttons)
{
	// A zero or non-finite distance is left unhandled.
	if (!std::isfinite (distance) || distance == 0.f)
		return false;
	// Each unit of distance moves the value by 1%, and the zoom modifier divides that step. Every
	// wheel event is its own complete edit.
	float step = 0.01f * distance;
	if (buttons & kZoomModifier)
		step /= std::max (1.f, zoomFactor);
	beginEdit ();
	setValueNormalized (std::clamp (getValueNormalized () + step, 0.f, 1.f));
	invalid ();
	valueChanged ();
	endEdit ();
	return true;
}

} // namespace VSTGUI
