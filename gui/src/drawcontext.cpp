// The draw context state, its cairo back end, the recording back end and off-screen rendering.
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/coffscreen.h"

#include "linerasteriser.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace VSTGUI {

namespace {
// Far beyond any surface, well inside cairo's fixed-point range.
constexpr double kCoordLimit = 1.0e6;
// Text larger than this many device pixels is not drawn (the largest surface side).
constexpr double kMaxGlyphPixels = 32767.;

// A point or rectangle counts as finite only when every coordinate is, so one NaN or infinity
// anywhere rejects the whole value.
bool finite (double v) { return std::isfinite (v); }
bool finite (const CPoint& p) { return finite (p.x) && finite (p.y); }
bool finite (const CRect& r) { return finite (r.left) && finite (r.top) && finite (r.right) && finite (r.bottom); }
// Clamps to plus or minus kCoordLimit. For example 3e9 becomes 1e6, while -5 passes unchanged.
double limit (double v) { return std::clamp (v, -kCoordLimit, kCoordLimit); }
CPoint limit (const CPoint& p) { return {limit (p.x), limit (p.y)}; }
CRect limit (const CRect& r) { return {limit (r.left), limit (r.top), limit (r.right), limit (r.bottom)}; }
} // namespace

//------------------------------------------------------------------------
CDrawContext::CDrawContext (const CRect& surface) : surfaceRect (surface)
{
	state.font = kNormalFont;
	// Until initScale runs, the clip is the surface in its own units. initScale replaces it with
	// the device-space rectangle that the rest of the class expects.
	state.clipRect = surface;
}

CDrawContext::~CDrawContext () noexcept = default;

void CDrawContext::initScale (double scale)
{
	// A NaN, infinite, zero or negative scale falls back to 1, so the transform below can always
	// be inverted.
	if (!finite (scale) || scale <= 0.)
		scale = 1.;
	scaleFactor = scale;
	// The base transform is a pure scale, and the clip is kept in device units. For example,
	// surface 0,0,100,50 at scale 2 stores clip 0,0,200,100.
	state.transform = CGraphicsTransform ().scale (scale, scale);
	CRect device = surfaceRect;
	state.transform.transform (device);
	state.clipRect = device;
}

void CDrawContext::setLineStyle (const CLineStyle& style)
{
	// The style is taken whole or not at all. One negative or non-finite dash length, or a
	// non-finite phase, keeps the previous style.
	for (auto d : style.getDashLengths ())
		if (!finite (d) || d < 0.)
			return;
	if (!finite (style.getDashPhase ()))
		return;
	state.lineStyle = style;
}

void CDrawContext::setLineWidth (CCoord width)
{
	// Negative, NaN and infinite widths are ignored. Zero is accepted, and anything above 1e6 is
	// capped.
	if (finite (width) && width >= 0.)
		state.lineWidth = std::min (width, kCoordLimit);
}

void CDrawContext::setFont (const CFontRef font, const CCoord& size, const int32_t& style)
{
	if (!font)
		return;
	// A copy is made only when a usable size or style is asked for, so the caller's font is never
	// modified. For example, size 0 with style -1 takes the given font as it is. NaN fails both
	// size tests.
	if ((size > 0. && finite (size)) || style >= 0)
	{
		auto f = owned (new CFontDesc (*font));
		if (size > 0. && finite (size))
			f->setSize (std::min (size, 10000.));
		if (style >= 0)
			f->setStyle (style);
		state.font = f;
	}
	else
		state.font = font;
}

void CDrawContext::setGlobalAlpha (float alpha)
{
	// NaN and infinities are ignored. Other values are clamped into 0..1.
	if (std::isfinite (alpha))
		state.globalAlpha = std::clamp (alpha, 0.f, 1.f);
}

void CDrawContext::setClipRect (const CRect& clip)
{
	// The clip is stored in device units: it is mapped through the current transform, then
	// clamped. For example, under scale 2, clip 10,10,20,20 is stored as 20,20,40,40.
	if (!finite (clip))
		return;
	CRect device = clip;
	state.transform.transform (device);
	state.clipRect = limit (device);
}

CRect& CDrawContext::getClipRect (CRect& clip) const
{
	clip = state.clipRect;
	// Maps the stored device clip back into the caller's current user units with the inverse
	// transform, so it mirrors setClipRect.
	state.transform.inverse ().transform (clip);
	return clip;
}

void CDrawContext::resetClipRect ()
{
	// Uses only scaleFactor, not the current transform, so it gives the whole surface in device
	// units even inside a Transform scope.
	CRect device = surfaceRect;
	CGraphicsTransform ().scale (scaleFactor, scaleFactor).transform (device);
	state.clipRect = device;
}

// Pushes a full copy of the state, including font, colours, clip and transform. A restore with
// nothing saved is a no-op.
void CDrawContext::saveGlobalState () { stack.push_back (state); }

void CDrawContext::restoreGlobalState ()
{
	if (stack.empty ())
		return;
	state = stack.back ();
	stack.pop_back ();
}

namespace {
// cairo refuses a matrix that is not invertible in doubles, and the error ends all drawing:
// the combined transform must stay finite, its scale neither vanishing nor huge.
bool usableTransform (const CGraphicsTransform& t)
{
	// Scale entries must lie between 1e-6 and 1e6 in magnitude, and offsets may reach 1e12. Only
	// m11, m22, dx and dy are examined.
	auto scaleOk = [] (double m) { return finite (m) && std::fabs (m) >= 1.0e-6 && std::fabs (m) <= kCoordLimit; };
	auto offsetOk = [] (double d) { return finite (d) && std::fabs (d) <= kCoordLimit * kCoordLimit; };
	return scaleOk (t.m11) && scaleOk (t.m22) && offsetOk (t.dx) && offsetOk (t.dy);
}
} // namespace

// The previous transform is captured before anything else, so the destructor restores it even when
// t is rejected. For example, a scale of 1e-7 combined with scale 2 gives 2e-7, which fails
// usableTransform and leaves the transform unchanged.
CDrawContext::Transform::Transform (CDrawContext& c, const CGraphicsTransform& t)
: context (c), previous (c.state.transform)
{
	if (!finite (t.m11) || !finite (t.m22) || !finite (t.dx) || !finite (t.dy))
		return;
	const CGraphicsTransform combined = c.state.transform * t;
	if (usableTransform (combined))
		c.state.transform = combined;
}

// Restores the transform exactly as it was at construction, so nested Transform scopes must end in
// reverse order.
CDrawContext::Transform::~Transform () noexcept { context.state.transform = previous; }

void CDrawContext::drawLine (const CPoint& start, const CPoint& end)
{
	// Like every public drawing call, this rejects non-finite input, clamps coordinates to
	// kCoordLimit, and only then hands off to the back end's impl method.
	if (finite (start) && finite (end))
		implDrawLine (limit (start), limit (end));
}

void CDrawContext::drawLines (const LineList& lines)
{
	// Each line is validated on its own, so one bad pair is skipped while the rest are still
	// drawn.
	for (const auto& l : lines)
		drawLine (l.first, l.second);
}

void CDrawContext::drawPolygon (const PointList& points, CDrawStyle style)
{
	// Fewer than two points draws nothing. Unlike drawLines, a single non-finite point cancels the
	// whole polygon.
	if (points.size () < 2)
		return;
	PointList clean;
	clean.reserve (points.size ());
	for (const auto& p : points)
	{
		if (!finite (p))
			return;
		clean.push_back (limit (p));
	}
	implDrawPolygon (clean, style);
}

void CDrawContext::drawRect (const CRect& rect, CDrawStyle style)
{
	if (finite (rect))
		implDrawRect (limit (rect), style);
}

void CDrawContext::drawArc (const CRect& rect, float startAngle, float endAngle, CDrawStyle style)
{
	if (!finite (rect) || !std::isfinite (startAngle) || !std::isfinite (endAngle))
		return;
	// Huge angles would make the arc loop forever in cairo's normalisation.
	if (std::fabs (startAngle) > 1.0e6f || std::fabs (endAngle) > 1.0e6f)
		return;
	// Angles reach the back end in degrees, unchanged.
	implDrawArc (limit (rect), startAngle, endAngle, style);
}

void CDrawContext::drawEllipse (const CRect& rect, CDrawStyle style)
{
	if (finite (rect))
		implDrawEllipse (limit (rect), style);
}

void CDrawContext::drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	if (!bitmap || !finite (dest) || !finite (offset) || !std::isfinite (alpha))
		return;
	// A null bitmap or non-finite geometry or alpha draws nothing. Alpha is clamped into 0..1
	// before the back end sees it.
	implDrawBitmap (bitmap, limit (dest), limit (offset), std::clamp (alpha, 0.f, 1.f));
}

void CDrawContext::fillLinearGradient (const CRect& rect, const CColor& top, const CColor& bottom)
{
	if (finite (rect))
		implFillLinearGradient (limit (rect), top, bottom);
}

void CDrawContext::clearRect (const CRect& rect)
{
	if (finite (rect))
		implClearRect (limit (rect));
}

void CDrawContext::drawGraphicsPath (CGraphicsPath* path, PathDrawMode mode)
{
	if (!path || path->isEmpty ())
		return;
	// One bad element drops the whole path. Arc angles get the same 1e6 bound as drawArc.
	for (const auto& e : path->getElements ())
		if (!finite (e.rect) || !finite (e.point) || !finite (e.startAngle) || !finite (e.endAngle) ||
		    std::fabs (e.startAngle) > 1.0e6 || std::fabs (e.endAngle) > 1.0e6)
			return;
	implDrawPath (*path, mode);
}

void CDrawContext::fillLinearGradient (CGraphicsPath* path, const CGradient& gradient, const CPoint& startPoint,
                                       const CPoint& endPoint, bool evenOdd)
{
	if (!path || path->isEmpty () || !finite (startPoint) || !finite (endPoint))
		return;
	for (const auto& e : path->getElements ())
		if (!finite (e.rect) || !finite (e.point) || !finite (e.startAngle) || !finite (e.endAngle) ||
		    std::fabs (e.startAngle) > 1.0e6 || std::fabs (e.endAngle) > 1.0e6)
			return;
	// Only the gradient's start and end colours reach the back end.
	implFillPathGradient (*path, gradient.getStartColor (), gradient.getEndColor (), limit (startPoint),
	                      limit (endPoint), evenOdd);
}

void CGraphicsPath::addRoundRect (const CRect& rect, CCoord radius)
{
	CRect r = rect;
	r.normalize ();
	// The radius is capped at half the smaller side. For example, 0,0,100,40 with radius 30 gives
	// radius 20 and 40-pixel corner boxes. A NaN radius survives std::min and is caught by the
	// negated test below.
	radius = std::min ({radius, r.getWidth () / 2., r.getHeight () / 2.});
	if (!(radius > 0.))
	{
		addRect (r);
		return;
	}
	const CCoord d = 2. * radius;
	// The outline is built from four corner arcs, each in a d-by-d box in its own corner. The
	// lines between them come from cairo joining consecutive arc segments.
	beginSubpath (CPoint (r.right - radius, r.top));
	addArc (CRect (r.right - d, r.top, r.right, r.top + d), 270., 360.);
	addArc (CRect (r.right - d, r.bottom - d, r.right, r.bottom), 0., 90.);
	addArc (CRect (r.left, r.bottom - d, r.left + d, r.bottom), 90., 180.);
	addArc (CRect (r.left, r.top, r.left + d, r.top + d), 180., 270.);
	closeSubpath ();
}

void CDrawContext::drawString (const UTF8String& string, const CRect& rect, CHoriTxtAlign align, bool antialias)
{
	if (string.empty () || !finite (rect))
		return;
	// Bytes from the first NUL onward are dropped, and invalid sequences are replaced. A string
	// that is empty after cleaning draws nothing.
	const std::string clean = sanitizeUTF8 (string);
	if (!clean.empty ())
		implDrawString (clean, limit (rect), align, antialias);
}

void CDrawContext::drawString (const UTF8String& string, const CPoint& point, bool antialias)
{
	if (string.empty () || !finite (point))
		return;
	const std::string clean = sanitizeUTF8 (string);
	if (!clean.empty ())
		implDrawStringAt (clean, limit (point), antialias);
}

CCoord CDrawContext::getStringWidth (const UTF8String& string)
{
	if (!state.font)
		return 0.;
	// Without a font the width is 0. The raw string is passed on, because stringWidth cleans it
	// itself.
	return FontMetrics::stringWidth (*state.font, string);
}

//------------------------------------------------------------------------
CairoDrawContext::CairoDrawContext (cairo_t* c, const CRect& surface, double scale)
: CDrawContext (surface), cr (c)
{
	// The context takes its own reference on cr, which the destructor gives up. Whether pixels may
	// be written directly is decided once, here. The target's geometry, tolerance and miter limit
	// are cached for the rasteriser.
	cairo_reference (cr);
	rasterUsable = rasterTargetUsable ();
	if (rasterUsable)
	{
		cairo_surface_t* target = cairo_get_target (cr);
		rasterPixels = cairo_image_surface_get_data (target);
		rasterStride = cairo_image_surface_get_stride (target);
		rasterWidth = cairo_image_surface_get_width (target);
		rasterHeight = cairo_image_surface_get_height (target);
		rasterTolerance = cairo_get_tolerance (cr);
		rasterMiterLimit = cairo_get_miter_limit (cr);
		// An image surface without pixel data also disables the direct path.
		rasterUsable = rasterPixels != nullptr;
	}
	initScale (scale);
}

CairoDrawContext::~CairoDrawContext () noexcept
{
	// Pending direct writes are reported to cairo first. The one outstanding clip save is then
	// undone, so the caller's cr returns to its own state.
	finishRasterWrites ();
	if (applied.clipSet)
		cairo_restore (cr);
	cairo_destroy (cr);
}

cairo_t* CairoDrawContext::getCairo () const
{
	// Cairo must see the directly written pixels before the caller draws. The flag is cleared so
	// the next direct stroke flushes whatever the caller drew.
	finishRasterWrites ();
	rasterFlushed = false;
	return cr;
}

void CairoDrawContext::AppliedState::apply (cairo_t* c, const State& s)
{
	const CRect& r = s.clipRect;
	// AppliedState caches what was last sent to cairo. Exactly one cairo_save is outstanding while
	// clipSet is true, and a new clip restores it before saving again.
	if (!clipSet || r != clip)
	{
		// A clip can only be narrowed: back to the caller's state for a new one.
		if (clipSet)
			cairo_restore (c);
		cairo_save (c);
		// The clip is set under the identity matrix because clipRect is already in device units. A
		// negative width or height becomes an empty clip.
		cairo_identity_matrix (c);
		cairo_rectangle (c, r.left, r.top, std::max (0., r.getWidth ()), std::max (0., r.getHeight ()));
		cairo_clip (c);
		clipSet = true;
		clip = r;
		// The restore brought back the caller's matrix and antialias mode, so both are marked
		// unknown to force them to be set again.
		matrixSet = false;
		antialias = -1;
	}
	const CGraphicsTransform& t = s.transform;
	if (!matrixSet || t.m11 != transform.m11 || t.m22 != transform.m22 || t.dx != transform.dx ||
	    t.dy != transform.dy)
	{
		cairo_matrix_t m;
		// The matrix is built from m11, m22, dx and dy, with zero shear.
		cairo_matrix_init (&m, t.m11, 0., 0., t.m22, t.dx, t.dy);
		cairo_set_matrix (c, &m);
		matrixSet = true;
		transform = t;
	}
	const int mode = (s.drawMode & kAntiAliasing) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;
	if (mode != antialias)
	{
		cairo_set_antialias (c, static_cast<cairo_antialias_t> (mode));
		antialias = mode;
	}
}

bool CairoDrawContext::begin ()
{
	// Every cairo primitive goes through here. Directly written pixels are declared first so cairo
	// composites over them. The flag is cleared so the next direct stroke flushes cairo's work
	// before writing.
	finishRasterWrites ();
	rasterFlushed = false;
	// An error is sticky in cairo; drawing into it would only add to it.
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS)
		return false;
	applied.apply (cr, state);
	return true;
}

void CairoDrawContext::setSource (const CColor& c)
{
	// Channels map from 0..255 to 0..1, and alpha is scaled by globalAlpha. For example, alpha 128
	// at globalAlpha 0.5 gives about 0.25.
	cairo_set_source_rgba (cr, c.red / 255., c.green / 255., c.blue / 255.,
	                       (c.alpha / 255.) * state.globalAlpha);
}

void CairoDrawContext::applyLine (cairo_t* cr)
{
	cairo_set_line_width (cr, state.lineWidth);
	const auto& ls = state.lineStyle;
	cairo_set_line_cap (cr, ls.getLineCap () == CLineStyle::kLineCapRound    ? CAIRO_LINE_CAP_ROUND
	                        : ls.getLineCap () == CLineStyle::kLineCapSquare ? CAIRO_LINE_CAP_SQUARE
	                                                                          : CAIRO_LINE_CAP_BUTT);
	cairo_set_line_join (cr, ls.getLineJoin () == CLineStyle::kLineJoinRound    ? CAIRO_LINE_JOIN_ROUND
	                         : ls.getLineJoin () == CLineStyle::kLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
	                                                                            : CAIRO_LINE_JOIN_MITER);
	const auto& dashes = ls.getDashLengths ();
	bool anyPositive = false;
	// For example, dashes 1,1 at line width 3 become 3,3. The 0.001 floor keeps the lengths
	// positive when the width is zero.
	std::vector<double> scaled;
	for (auto d : dashes)
	{
		// Dash lengths are in units of the line width.
		scaled.push_back (d * std::max (state.lineWidth, 0.001));
		anyPositive = anyPositive || d > 0.;
	}
	// An all-zero dash array is an error in cairo, and cairo errors are sticky, so such a style is
	// drawn solid.
	if (anyPositive)
		cairo_set_dash (cr, scaled.data (), static_cast<int> (scaled.size ()), ls.getDashPhase ());
	else
		cairo_set_dash (cr, nullptr, 0, 0.);
}

void CairoDrawContext::paintPath (CDrawStyle style)
{
	if (style == kDrawFilled || style == kDrawFilledAndStroked)
	{
		setSource (state.fillColor);
		// fill_preserve keeps the path so the stroke below can outline the same shape.
		if (style == kDrawFilledAndStroked)
			cairo_fill_preserve (cr);
		else
			cairo_fill (cr);
	}
	if (style == kDrawStroked || style == kDrawFilledAndStroked)
	{
		setSource (state.frameColor);
		applyLine ();
		cairo_stroke (cr);
	}
	// The path is always discarded, so nothing leaks into the next primitive, even for a style
	// that matched neither branch.
	cairo_new_path (cr);
}

void CairoDrawContext::applyFont ()
{
	const CFontDesc& f = state.font ? *state.font : *kNormalFont;
	const int32_t style = f.getStyle ();
	cairo_select_font_face (cr, FontMetrics::cairoFamily (f).c_str (),
	                        (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
	                        (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, FontMetrics::cairoSize (f));
}

void CairoDrawContext::implDrawLine (const CPoint& a, const CPoint& b)
{
	// The direct rasteriser returns true when it has handled the line, including drawing nothing.
	// Only otherwise does cairo stroke it.
	if (strokeWithRasteriser (a, b))
		return;
	if (!begin ())
		return;
	cairo_move_to (cr, a.x, a.y);
	cairo_line_to (cr, b.x, b.y);
	setSource (state.frameColor);
	applyLine ();
	cairo_stroke (cr);
}

namespace {
// cairo's own conversion of a colour channel to 16 bits.
uint16_t colorShort (double v) { return static_cast<uint16_t> (v * 65535.0 + 0.5); }
} // namespace

void CairoDrawContext::releaseThreadCaches () { LineRasteriser::releaseThreadScratch (); }

size_t CairoDrawContext::threadCacheBytes () { return LineRasteriser::threadScratchBytes (); }

// Only where writing the pixels gives cairo's picture: an image target without device offset or
// scale, drawn with the OVER operator and no clip of the caller's but the whole surface.
bool CairoDrawContext::rasterTargetUsable () const
{
	// The check reads the target, operator and caller's clip once, at construction.
	cairo_surface_t* target = cairo_get_target (cr);
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type (target) != CAIRO_SURFACE_TYPE_IMAGE)
		return false;
	const cairo_format_t format = cairo_image_surface_get_format (target);
	if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
		return false;
	double ox = 0., oy = 0., sx = 1., sy = 1.;
	cairo_surface_get_device_offset (target, &ox, &oy);
	cairo_surface_get_device_scale (target, &sx, &sy);
	if (ox != 0. || oy != 0. || sx != 1. || sy != 1. || cairo_get_operator (cr) != CAIRO_OPERATOR_OVER)
		return false;
	const int width = cairo_image_surface_get_width (target);
	const int height = cairo_image_surface_get_height (target);
	cairo_matrix_t m;
	cairo_get_matrix (cr, &m);
	// The clip is read under the identity matrix so the rectangles come back in device pixels, and
	// the caller's matrix is put back afterwards.
	cairo_identity_matrix (cr);
	cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list (cr);
	cairo_set_matrix (cr, &m);
	bool wholeSurface = false;
	if (list)
	{
		// The caller's clip must be a single rectangle covering at least the whole surface. The
		// context's own clip is passed to the rasteriser separately.
		wholeSurface = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1 &&
		               list->rectangles[0].x <= 0. && list->rectangles[0].y <= 0. &&
		               list->rectangles[0].x + list->rectangles[0].width >= width &&
		               list->rectangles[0].y + list->rectangles[0].height >= height;
		cairo_rectangle_list_destroy (list);
	}
	return wholeSurface;
}

void CairoDrawContext::finishRasterWrites () const
{
	// An empty dirty box means no direct writes happened since the last report.
	if (dirtyRight <= dirtyLeft || dirtyBottom <= dirtyTop)
		return;
	cairo_surface_mark_dirty_rectangle (cairo_get_target (cr), dirtyLeft, dirtyTop, dirtyRight - dirtyLeft,
	                                    dirtyBottom - dirtyTop);
	// After reporting, the box is reset to empty so the next direct stroke starts a fresh union.
	dirtyLeft = dirtyTop = dirtyRight = dirtyBottom = 0;
}

bool CairoDrawContext::strokeWithRasteriser (const CPoint& a, const CPoint& b)
{
	// Returns true when the stroke is handled here and false to fall back to cairo. Aliased
	// drawing and positive dashes are always left to cairo.
	if (!rasterUsable || !(state.drawMode & kAntiAliasing))
		return false;
	for (auto d : state.lineStyle.getDashLengths ())
		if (d > 0.)
			return false;
	const double alpha = std::clamp ((state.frameColor.alpha / 255.) * state.globalAlpha, 0., 1.);
	const uint16_t alphaShort = colorShort (alpha);
	if (alphaShort == 0)
		return true; // cairo leaves a clear source over anything alone
	StrokeOutline outline;
	const StrokeOutline::Pen pen {state.lineWidth,      state.lineStyle.getLineCap (), state.lineStyle.getLineJoin (),
	                              state.transform,      rasterTolerance,               rasterMiterLimit};
	// Empty means nothing to draw. Unsupported pens fall back to cairo.
	switch (outline.build (a, b, pen))
	{
		case StrokeOutline::Result::Empty: return true;
		case StrokeOutline::Result::Unsupported: return false;
		case StrokeOutline::Result::Outline: break;
	}
	// The first direct write after cairo has drawn flushes the surface, so cairo's pending output
	// is in memory before pixels are overwritten.
	if (!rasterFlushed)
	{
		// An error is sticky in cairo: nothing more is drawn, as for cairo's own primitives.
		if (cairo_status (cr) != CAIRO_STATUS_SUCCESS)
			return true;
		cairo_surface_flush (cairo_get_target (cr));
		rasterFlushed = true;
	}
	// The clip as cairo keeps it: its corner and size on the 1/256 pixel grid.
	const CRect& c = state.clipRect;
	CRect clip;
	clip.left = snapToCairoGrid (c.left);
	clip.top = snapToCairoGrid (c.top);
	clip.right = clip.left + snapToCairoGrid (std::max (0., c.getWidth ()));
	clip.bottom = clip.top + snapToCairoGrid (std::max (0., c.getHeight ()));
	// Channels are premultiplied by the combined alpha. For example, red 255 at alpha 0.5 gives
	// 32768.
	const auto channel = [alpha] (uint8_t v) { return colorShort (std::clamp (v / 255., 0., 1.) * alpha); };
	const SolidColour colour = SolidColour::fromCairoShorts (channel (state.frameColor.red), channel (state.frameColor.green),
	                                                         channel (state.frameColor.blue), alphaShort);
	const PixelTarget target {rasterPixels, rasterStride, rasterWidth, rasterHeight};
	PixelBounds dirty {dirtyLeft, dirtyTop, dirtyRight, dirtyBottom};
	// The dirty box grows to the union of every direct write until finishRasterWrites reports it.
	dirty.add (LineRasteriser::fill (target, outline, clip, colour));
	dirtyLeft = dirty.left;
	dirtyTop = dirty.top;
	dirtyRight = dirty.right;
	dirtyBottom = dirty.bottom;
	return true;
}

void CairoDrawContext::implDrawPolygon (const PointList& points, CDrawStyle style)
{
	if (!begin ())
		return;
	// drawPolygon guarantees at least two points here.
	cairo_move_to (cr, points[0].x, points[0].y);
	for (size_t i = 1; i < points.size (); ++i)
		cairo_line_to (cr, points[i].x, points[i].y);
	// Filled styles are closed. A stroke-only polygon stays an open polyline.
	if (style != kDrawStroked)
		cairo_close_path (cr);
	paintPath (style);
}

void CairoDrawContext::implDrawRect (const CRect& r, CDrawStyle style)
{
	if (!begin ())
		return;
	CRect n = r;
	n.normalize ();
	cairo_rectangle (cr, n.left, n.top, n.getWidth (), n.getHeight ());
	paintPath (style);
}

void CairoDrawContext::implDrawArc (const CRect& r, double startAngle, double endAngle, CDrawStyle style)
{
	CRect n = r;
	n.normalize ();
	// A degenerate box is rejected before begin, since scaling by zero would make cairo's matrix
	// singular.
	if (n.getWidth () <= 0. || n.getHeight () <= 0.)
		return;
	if (!begin ())
		return;
	const CPoint c = n.getCenter ();
	const double a0 = startAngle * M_PI / 180.;
	double a1 = endAngle * M_PI / 180.;
	// cairo_arc runs toward increasing angles, so the end is lifted by whole turns. For example,
	// 350 to 10 degrees becomes 6.109 to 6.458 radians, a 20-degree arc.
	if (a1 < a0)
		a1 += std::ceil ((a0 - a1) / (2. * M_PI)) * 2. * M_PI;
	cairo_save (cr);
	cairo_translate (cr, c.x, c.y);
	cairo_scale (cr, n.getWidth () / 2., n.getHeight () / 2.);
	if (style != kDrawStroked)
		cairo_move_to (cr, 0., 0.);
	cairo_arc (cr, 0., 0., 1., a0, a1);
	if (style != kDrawStroked)
		cairo_close_path (cr);
	cairo_restore (cr); // the pen is not scaled with the ellipse
	paintPath (style);
}

void CairoDrawContext::implDrawEllipse (const CRect& r, CDrawStyle style)
{
	CRect n = r;
	n.normalize ();
	if (n.getWidth () <= 0. || n.getHeight () <= 0.)
		return;
	if (!begin ())
		return;
	const CPoint c = n.getCenter ();
	cairo_save (cr);
	cairo_translate (cr, c.x, c.y);
	cairo_scale (cr, n.getWidth () / 2., n.getHeight () / 2.);
	cairo_arc (cr, 0., 0., 1., 0., 2. * M_PI);
	cairo_close_path (cr);
	cairo_restore (cr);
	paintPath (style);
}

void CairoDrawContext::implDrawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	if (!bitmap->getSurface ())
		return;
	// With antialiasing on, the direct raster path is tried first, and cairo is used only if it
	// does not report the bitmap drawn.
	if ((state.drawMode & kAntiAliasing) && drawBitmapFromKeptPicture (bitmap, dest, offset, alpha))
		return;
	if (!begin ())
		return;
	CRect n = dest;
	n.normalize ();
	cairo_save (cr);
	cairo_rectangle (cr, n.left, n.top, n.getWidth (), n.getHeight ());
	cairo_clip (cr);
	// The source is placed so the offset pixel lands on the destination corner. For example, left
	// 10 with offset 4 puts the bitmap origin at 6.
	cairo_set_source_surface (cr, bitmap->getSurface (), n.left - offset.x, n.top - offset.y);
	// The save and restore keep the destination clip from reaching later drawing.
	cairo_paint_with_alpha (cr, alpha * state.globalAlpha);
	cairo_restore (cr);
}

void CairoDrawContext::implFillLinearGradient (const CRect& r, const CColor& top, const CColor& bottom)
{
	if (!begin ())
		return;
	CRect n = r;
	n.normalize ();
	// The gradient is vertical, running from the rectangle's top to its bottom regardless of x.
	cairo_pattern_t* p = cairo_pattern_create_linear (0., n.top, 0., n.bottom);
	const double ga = state.globalAlpha;
	cairo_pattern_add_color_stop_rgba (p, 0., top.red / 255., top.green / 255., top.blue / 255., ga * top.alpha / 255.);
	cairo_pattern_add_color_stop_rgba (p, 1., bottom.red / 255., bottom.green / 255., bottom.blue / 255.,
	                                   ga * bottom.alpha / 255.);
	cairo_rectangle (cr, n.left, n.top, n.getWidth (), n.getHeight ());
	cairo_set_source (cr, p);
	cairo_fill (cr);
	cairo_pattern_destroy (p);
}

void CairoDrawContext::implClearRect (const CRect& r)
{
	if (!begin ())
		return;
	CRect n = r;
	n.normalize ();
	cairo_save (cr);
	// CLEAR sets pixels to fully transparent. The operator is scoped by save and restore so later
	// drawing composites normally.
	cairo_set_operator (cr, CAIRO_OPERATOR_CLEAR);
	cairo_rectangle (cr, n.left, n.top, n.getWidth (), n.getHeight ());
	cairo_fill (cr);
	cairo_restore (cr);
}

void CairoDrawContext::implDrawString (const std::string& text, const CRect& rect, CHoriTxtAlign align, bool aa)
{
	const CFontDesc& f = state.font ? *state.font : *kNormalFont;
	CCoord ascent = 0., descent = 0.;
	FontMetrics::extents (f, ascent, descent);
	const CCoord width = FontMetrics::stringWidth (f, text);
	CCoord x = rect.left;
	if (align == kCenterText)
		x = rect.left + (rect.getWidth () - width) / 2.;
	else if (align == kRightText)
		x = rect.right - width;
	// y is the baseline that centres the text vertically. For example, top 0, height 20, ascent 10
	// and descent 3 give 13.5.
	const CCoord y = rect.top + (rect.getHeight () + ascent - descent) / 2.;
	implDrawStringAt (text, CPoint (x, y), aa);
}

void CairoDrawContext::implDrawStringAt (const std::string& text, const CPoint& p, bool aa)
{
	// FreeType fails on glyphs far larger than any surface, and cairo keeps that error.
	const CFontDesc& font = state.font ? *state.font : *kNormalFont;
	// Device size is the font size times the larger axis scale. For example, size 10000 at scale 4
	// is 40000 and is skipped. A NaN size fails the negated test.
	const double deviceSize = FontMetrics::cairoSize (font) * std::max (std::fabs (state.transform.m11),
	                                                                     std::fabs (state.transform.m22));
	if (!(deviceSize <= kMaxGlyphPixels))
		return;
	if (!begin ())
		return;
	applyFont ();
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_antialias (options, aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
	// Hinting is off here as in the measuring context, so drawn text matches measured widths.
	cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_NONE);
	cairo_set_font_options (cr, options);
	cairo_font_options_destroy (options);
	setSource (state.fontColor);
	cairo_move_to (cr, p.x, p.y);
	cairo_show_text (cr, text.c_str ());
	// show_text leaves a current point, so the path is cleared.
	cairo_new_path (cr);
}

void CairoDrawContext::appendPath (const CGraphicsPath& path)
{
	cairo_new_path (cr);
	for (const auto& e : path.getElements ())
	{
		// Coordinates are clamped again, because paths reach here only after a finiteness check.
		const CRect r = limit (e.rect);
		const CPoint p = limit (e.point);
		switch (e.type)
		{
			case CGraphicsPath::Element::MoveTo: cairo_move_to (cr, p.x, p.y); break;
			case CGraphicsPath::Element::LineTo: cairo_line_to (cr, p.x, p.y); break;
			case CGraphicsPath::Element::Rect:
				cairo_rectangle (cr, r.left, r.top, r.getWidth (), r.getHeight ());
				break;
			case CGraphicsPath::Element::Ellipse:
			case CGraphicsPath::Element::Arc:
			{
				// A zero-size box is skipped, since scaling by zero would make cairo's matrix
				// singular.
				if (r.getWidth () == 0. || r.getHeight () == 0.)
					break;
				const bool full = e.type == CGraphicsPath::Element::Ellipse;
				const double a0 = full ? 0. : e.startAngle * M_PI / 180.;
				const double a1 = full ? 2. * M_PI : e.endAngle * M_PI / 180.;
				cairo_save (cr);
				cairo_translate (cr, r.getCenter ().x, r.getCenter ().y);
				cairo_scale (cr, r.getWidth () / 2., r.getHeight () / 2.);
				// A new sub-path keeps a full ellipse from being joined to the previous point by a
				// line.
				if (full)
					cairo_new_sub_path (cr);
				// The clockwise flag selects cairo_arc, which runs toward increasing angles, or
				// cairo_arc_negative for the other direction.
				if (e.clockwise)
					cairo_arc (cr, 0., 0., 1., a0, a1);
				else
					cairo_arc_negative (cr, 0., 0., 1., a0, a1);
				if (full)
					cairo_close_path (cr);
				cairo_restore (cr);
				break;
			}
			case CGraphicsPath::Element::Close: cairo_close_path (cr); break;
		}
	}
}

void CairoDrawContext::implDrawPath (const CGraphicsPath& path, PathDrawMode mode)
{
	if (!begin ())
		return;
	appendPath (path);
	if (mode == kPathStroked)
	{
		setSource (state.frameColor);
		applyLine ();
		cairo_stroke (cr);
	}
	else
	{
		// The rule is this path's alone: cairo's state outlives the primitive.
		const cairo_fill_rule_t rule = cairo_get_fill_rule (cr);
		cairo_set_fill_rule (cr, mode == kPathFilledEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
		setSource (state.fillColor);
		cairo_fill (cr);
		cairo_set_fill_rule (cr, rule);
	}
	cairo_new_path (cr);
}

void CairoDrawContext::implFillPathGradient (const CGraphicsPath& path, const CColor& c0, const CColor& c1,
                                             const CPoint& p0, const CPoint& p1, bool evenOdd)
{
	if (!begin ())
		return;
	appendPath (path);
	cairo_pattern_t* p = cairo_pattern_create_linear (p0.x, p0.y, p1.x, p1.y);
	const double ga = state.globalAlpha;
	cairo_pattern_add_color_stop_rgba (p, 0., c0.red / 255., c0.green / 255., c0.blue / 255., ga * c0.alpha / 255.);
	cairo_pattern_add_color_stop_rgba (p, 1., c1.red / 255., c1.green / 255., c1.blue / 255., ga * c1.alpha / 255.);
	// The caller's fill rule is saved so it can be restored once this path is filled.
	const cairo_fill_rule_t rule = cairo_get_fill_rule (cr);
	cairo_set_fill_rule (cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
	cairo_set_source (cr, p);
	cairo_fill (cr);
	cairo_set_fill_rule (cr, rule);
	cairo_pattern_destroy (p);
	cairo_new_path (cr);
}

//------------------------------------------------------------------------
RecordingDrawContext::RecordingDrawContext (const CRect& surface, double scale) : CDrawContext (surface)
{
	initScale (scale);
}

CRect RecordingDrawContext::Call::globalRect () const
{
	CRect r = rect;
	// Moves the recorded rectangle by the transform offset in the call's user units. For example,
	// scale 2 with dx 20 shifts it by 10.
	r.offset (state.transform.dx / state.transform.m11, state.transform.dy / state.transform.m22);
	return r;
}

CPoint RecordingDrawContext::Call::globalPoint (const CPoint& p) const
{
	return {p.x + state.transform.dx / state.transform.m11, p.y + state.transform.dy / state.transform.m22};
}

// Returns copies of the matching calls, in recording order.
std::vector<RecordingDrawContext::Call> RecordingDrawContext::callsOf (Op op) const
{
	std::vector<Call> result;
	for (const auto& c : calls)
		if (c.op == op)
			result.push_back (c);
	return result;
}

RecordingDrawContext::Call& RecordingDrawContext::record (Op op)
{
	// Each call snapshots the whole state at the moment of recording. The returned reference is
	// valid only until the next record, since push_back may reallocate.
	calls.push_back ({});
	Call& c = calls.back ();
	c.op = op;
	c.state = state;
	return c;
}

void RecordingDrawContext::implDrawLine (const CPoint& a, const CPoint& b)
{
	auto& c = record (Op::Line);
	c.p1 = a;
	c.p2 = b;
}

void RecordingDrawContext::implDrawPolygon (const PointList& points, CDrawStyle style)
{
	auto& c = record (Op::Polygon);
	c.points = points;
	c.style = style;
}

void RecordingDrawContext::implDrawRect (const CRect& rect, CDrawStyle style)
{
	auto& c = record (Op::Rect);
	c.rect = rect;
	c.style = style;
}

void RecordingDrawContext::implDrawArc (const CRect& rect, double a0, double a1, CDrawStyle style)
{
	auto& c = record (Op::Arc);
	c.rect = rect;
	c.startAngle = a0;
	c.endAngle = a1;
	c.style = style;
}

void RecordingDrawContext::implDrawEllipse (const CRect& rect, CDrawStyle style)
{
	auto& c = record (Op::Ellipse);
	c.rect = rect;
	c.style = style;
}

void RecordingDrawContext::implDrawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	auto& c = record (Op::Bitmap);
	c.bitmap = bitmap;
	c.rect = dest;
	c.bitmapOffset = offset;
	c.alpha = alpha;
}

void RecordingDrawContext::implFillLinearGradient (const CRect& rect, const CColor& top, const CColor& bottom)
{
	auto& c = record (Op::Gradient);
	c.rect = rect;
	c.color1 = top;
	c.color2 = bottom;
}

// The antialias flag is not recorded.
void RecordingDrawContext::implClearRect (const CRect& rect) { record (Op::Clear).rect = rect; }

void RecordingDrawContext::implDrawString (const std::string& text, const CRect& rect, CHoriTxtAlign align, bool)
{
	auto& c = record (Op::String);
	c.text = text;
	c.rect = rect;
	c.align = align;
}

void RecordingDrawContext::implDrawStringAt (const std::string& text, const CPoint& p, bool)
{
	auto& c = record (Op::StringAt);
	c.text = text;
	c.p1 = p;
}

void RecordingDrawContext::implDrawPath (const CGraphicsPath& path, PathDrawMode mode)
{
	auto& c = record (Op::Path);
	c.path = path.getElements ();
	c.pathMode = mode;
}

void RecordingDrawContext::implFillPathGradient (const CGraphicsPath& path, const CColor& c0, const CColor& c1,
                                                 const CPoint& p0, const CPoint& p1, bool evenOdd)
{
	auto& c = record (Op::PathGradient);
	c.path = path.getElements ();
	// The fill rule is stored in pathMode, as it is for plain filled paths.
	c.pathMode = evenOdd ? kPathFilledEvenOdd : kPathFilled;
	c.color1 = c0;
	c.color2 = c1;
	c.p1 = p0;
	c.p2 = p1;
}

//------------------------------------------------------------------------
void CDrawMethods::drawIconAndText (CDrawContext* context, CBitmap* icon, IconPosition iconPosition,
                                    CHoriTxtAlign textAlignment, CCoord margin, CRect drawRect,
                                    const UTF8String& title, CFontRef font, CColor textColor, TextTruncateMode)
{
	if (!context)
		return;
	CRect textRect = drawRect;
	// A bitmap that is not loaded is laid out as if there were no icon.
	if (icon && icon->isLoaded ())
	{
		const CCoord w = icon->getWidth (), h = icon->getHeight ();
		CRect iconRect (0, 0, w, h);
		switch (iconPosition)
		{
			case kIconLeft:
				// For a left icon with width 100, margin 4 and a 16-pixel icon, the icon spans
				// 4..20 and the text starts at 24.
				iconRect.moveTo (drawRect.left + margin, drawRect.top + (drawRect.getHeight () - h) / 2.);
				textRect.left = iconRect.right + margin;
				break;
			case kIconRight:
				iconRect.moveTo (drawRect.right - margin - w, drawRect.top + (drawRect.getHeight () - h) / 2.);
				textRect.right = iconRect.left - margin;
				break;
			case kIconCenterAbove:
				iconRect.moveTo (drawRect.left + (drawRect.getWidth () - w) / 2., drawRect.top + margin);
				// Above and below placements put the margin only on the outer side, so the text
				// box touches the icon.
				textRect.top = iconRect.bottom;
				break;
			case kIconCenterBelow:
				iconRect.moveTo (drawRect.left + (drawRect.getWidth () - w) / 2., drawRect.bottom - margin - h);
				textRect.bottom = iconRect.top;
				break;
		}
		context->drawBitmap (icon, iconRect);
	}
	else if (textAlignment == kLeftText)
		textRect.left += margin;
	else if (textAlignment == kRightText)
		textRect.right -= margin;
	if (!title.empty ())
	{
		// Font and colour are set on the context and left there after the call.
		context->setFont (font ? font : kSystemFont);
		context->setFontColor (textColor);
		context->drawString (title, textRect, textAlignment, true);
	}
}

//------------------------------------------------------------------------
COffscreenImage::COffscreenImage (int w, int h)
: width (std::clamp (w, 1, kMaxSurfaceSize)), height (std::clamp (h, 1, kMaxSurfaceSize))
{
	// Sides are clamped to 1..kMaxSurfaceSize. Creation can still fail, which isValid detects.
	surface = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
}

// Out of memory gives an error surface without pixel data.
bool COffscreenImage::isValid () const
{
	return cairo_surface_status (surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_data (surface);
}

COffscreenImage::~COffscreenImage () noexcept { cairo_surface_destroy (surface); }

CColor COffscreenImage::getPixel (int x, int y) const
{
	// Out-of-range coordinates or an invalid surface give transparent black.
	if (x < 0 || y < 0 || x >= width || y >= height || !isValid ())
		return {0, 0, 0, 0};
	// Flushing makes cairo's pending drawing visible in memory.
	cairo_surface_flush (surface);
	const unsigned char* data = cairo_image_surface_get_data (surface);
	const int stride = cairo_image_surface_get_stride (surface);
	// ARGB32 pixels are native-endian 32-bit words with premultiplied colour. Dividing by alpha
	// with rounding undoes that. For example, alpha 128 with stored red 64 gives (64*255+64)/128 =
	// 128.
	uint32_t px = *reinterpret_cast<const uint32_t*> (data + y * stride + x * 4);
	uint8_t a = static_cast<uint8_t> (px >> 24);
	auto un = [a] (uint32_t v) -> uint8_t {
		if (a == 0)
			return 0;
		return static_cast<uint8_t> (std::min<uint32_t> (255, (v * 255 + a / 2) / a));
	};
	return {un ((px >> 16) & 0xFF), un ((px >> 8) & 0xFF), un (px & 0xFF), a};
}

bool COffscreenImage::writePNG (const std::string& path) const
{
	return isValid () && cairo_surface_write_to_png (surface, path.c_str ()) == CAIRO_STATUS_SUCCESS;
}

} // namespace VSTGUI
