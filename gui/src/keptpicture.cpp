// Pictures kept in device pixels so that what does not change is copied, not drawn again: a view's
// kept layer and bitmaps at the zoom they are shown at. A picture is only reused at the scale and
// sub-pixel placement it was made at, so the copy puts the same pixels where drawing would.
#include "vstgui/lib/cdrawcontext.h"

#include <cairo.h>

#include <cmath>

namespace VSTGUI {

namespace {
// Larger pictures are not kept: drawing them directly is no dearer than a copy.
constexpr double kMaxKeptPixels = 4096. * 4096.;
// Placements of one bitmap kept at once (a button image shown at many places of a fractional zoom).
constexpr size_t kMaxPicturesPerBitmap = 64;

uint64_t useCounter = 0;

bool usable (const CGraphicsTransform& t)
{
	return std::isfinite (t.m11) && std::isfinite (t.m22) && std::isfinite (t.dx) && std::isfinite (t.dy) &&
	       t.m11 > 0. && t.m22 > 0.;
}

// The device rectangle of r, and the whole pixels around it.
struct DevicePlacement
{
	CRect device;
	int x0 {0}, y0 {0}, x1 {0}, y1 {0};
	bool ok {false};
	int width () const { return x1 - x0; }
	int height () const { return y1 - y0; }
};

DevicePlacement placementOf (const CGraphicsTransform& t, const CRect& r)
{
	DevicePlacement p;
	CRect d = r;
	t.transform (d);
	p.device = d;
	const double x0 = std::floor (d.left), y0 = std::floor (d.top), x1 = std::ceil (d.right), y1 = std::ceil (d.bottom);
	if (!(x1 > x0 && y1 > y0) || (x1 - x0) * (y1 - y0) > kMaxKeptPixels || std::fabs (x0) > 1.0e7 ||
	    std::fabs (y0) > 1.0e7)
		return p;
	p.x0 = static_cast<int> (x0);
	p.y0 = static_cast<int> (y0);
	p.x1 = static_cast<int> (x1);
	p.y1 = static_cast<int> (y1);
	p.ok = true;
	return p;
}

// The whole-pixel clip under which the picture, whose own edges already carry the partial coverage
// of `edges`, lands as drawing under `clip` would. False when the clip cuts the picture inside a pixel
// (its coverage would have to be multiplied in): then it is drawn directly.
bool wholePixelClip (const CRect& clip, const CRect& edges, const DevicePlacement& p, CRect& out)
{
	auto side = [] (double c, double e, bool lower, int bound, double& result) {
		const bool cuts = lower ? c > e : c < e;
		if (!cuts)
		{
			result = bound;
			return true;
		}
		result = c;
		return c == std::floor (c);
	};
	double l, t, r, b;
	if (!side (clip.left, edges.left, true, p.x0, l) || !side (clip.top, edges.top, true, p.y0, t) ||
	    !side (clip.right, edges.right, false, p.x1, r) || !side (clip.bottom, edges.bottom, false, p.y1, b))
		return false;
	out = CRect (std::max<double> (l, p.x0), std::max<double> (t, p.y0), std::min<double> (r, p.x1),
	             std::min<double> (b, p.y1));
	return true;
}

cairo_surface_t* clearedSurface (cairo_surface_t* reuse, int width, int height)
{
	if (reuse && cairo_image_surface_get_width (reuse) == width && cairo_image_surface_get_height (reuse) == height)
	{
		cairo_t* c = cairo_create (reuse);
		cairo_set_operator (c, CAIRO_OPERATOR_CLEAR);
		cairo_paint (c);
		cairo_destroy (c);
		return reuse;
	}
	if (reuse)
		cairo_surface_destroy (reuse);
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
	if (cairo_surface_status (s) != CAIRO_STATUS_SUCCESS)
	{
		cairo_surface_destroy (s);
		return nullptr;
	}
	return s;
}
} // namespace

CKeptLayer::~CKeptLayer () noexcept
{
	if (surface)
		cairo_surface_destroy (surface);
}

void CDrawContext::drawKeptLayer (CKeptLayer& layer, const CRect& rect, const Painter& paint)
{
	if (!paint || !std::isfinite (rect.left) || !std::isfinite (rect.top) || !std::isfinite (rect.right) ||
	    !std::isfinite (rect.bottom))
		return;
	if (!implDrawKeptLayer (layer, rect, paint))
		paint (*this);
}

void CairoDrawContext::compositeKeptPicture (cairo_surface_t* picture, int x, int y, const CRect& clip, double alpha,
                                             bool copy)
{
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS || clip.isEmpty ())
		return;
	// cairo draws here: the lines drawn into the pixels so far are made known to it first.
	finishRasterWrites ();
	rasterFlushed = false;
	// Out of our clip (a fractional one would multiply its coverage in again) to the caller's.
	if (applied.clipSet)
	{
		cairo_restore (cr);
		applied = AppliedState ();
	}
	cairo_save (cr);
	cairo_identity_matrix (cr);
	cairo_rectangle (cr, clip.left, clip.top, clip.getWidth (), clip.getHeight ());
	cairo_clip (cr);
	cairo_set_source_surface (cr, picture, x, y);
	if (copy)
		cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	if (alpha >= 1.)
		cairo_paint (cr);
	else
		cairo_paint_with_alpha (cr, alpha);
	cairo_restore (cr);
}

// The largest box of whole rows and columns in which every pixel of the layer is opaque, found
// from the middle outwards (a background fill, its edges partly covered at a fractional zoom).
void CairoDrawContext::findOpaqueBox (CKeptLayer& layer)
{
	layer.opaqueLeft = layer.opaqueTop = layer.opaqueRight = layer.opaqueBottom = 0;
	cairo_surface_t* s = layer.surface;
	const int w = cairo_image_surface_get_width (s), h = cairo_image_surface_get_height (s);
	const int stride = cairo_image_surface_get_stride (s);
	const unsigned char* data = cairo_image_surface_get_data (s);
	if (!data || w <= 0 || h <= 0)
		return;
	auto opaque = [&] (int x, int y) {
		return (*reinterpret_cast<const uint32_t*> (data + static_cast<ptrdiff_t> (y) * stride + 4 * x) >> 24) == 0xff;
	};
	auto rowOpaque = [&] (int y, int from, int to) {
		for (int x = from; x < to; ++x)
			if (!opaque (x, y))
				return false;
		return true;
	};
	auto columnOpaque = [&] (int x, int from, int to) {
		for (int y = from; y < to; ++y)
			if (!opaque (x, y))
				return false;
		return true;
	};
	// Partly covered edges are at most a pixel deep: try the whole picture, then one pixel in.
	for (int inset = 0; inset <= 1; ++inset)
	{
		const int left = inset, top = inset, right = w - inset, bottom = h - inset;
		if (left >= right || top >= bottom)
			return;
		if (rowOpaque (top, left, right) && rowOpaque (bottom - 1, left, right) && columnOpaque (left, top, bottom) &&
		    columnOpaque (right - 1, top, bottom))
		{
			bool all = true;
			for (int y = top + 1; all && y < bottom - 1; ++y)
				all = rowOpaque (y, left, right);
			if (all)
			{
				layer.opaqueLeft = left;
				layer.opaqueTop = top;
				layer.opaqueRight = right;
				layer.opaqueBottom = bottom;
			}
			return;
		}
	}
}

bool CairoDrawContext::implDrawKeptLayer (CKeptLayer& layer, const CRect& rect, const Painter& paint)
{
	// A translucent context would blend the layer's parts with each other, not one by one.
	if (state.globalAlpha != 1.f || cairo_status (cr) != CAIRO_STATUS_SUCCESS || !usable (state.transform))
		return false;
	CRect r = rect;
	r.normalize ();
	const CGraphicsTransform& t = state.transform;
	const DevicePlacement p = placementOf (t, r);
	if (!p.ok)
		return false;
	// The picture holds the drawing clipped to rect: a clip reaching past it would show more.
	const CRect& c = state.clipRect;
	CRect clip;
	if (c.left < p.device.left || c.top < p.device.top || c.right > p.device.right || c.bottom > p.device.bottom ||
	    !wholePixelClip (c, p.device, p, clip))
		return false;
	const CKeptLayer::Key key {t.m11, t.m22, p.device.left - p.x0, p.device.top - p.y0, r.getWidth (), r.getHeight (),
	                           state.drawMode, state.lineStyle};
	if (!layer.valid || !layer.surface || !(layer.key == key))
	{
		layer.valid = false;
		layer.surface = clearedSurface (layer.surface, p.width (), p.height ());
		if (!layer.surface)
			return false;
		cairo_t* c = cairo_create (layer.surface);
		{
			CairoDrawContext kept (c, CRect (0, 0, p.width () / t.m11, p.height () / t.m22), scaleFactor);
			kept.state = state;
			kept.state.transform = CGraphicsTransform {t.m11, t.m22, t.dx - p.x0, t.dy - p.y0};
			kept.state.clipRect = CRect (p.device).offset (-p.x0, -p.y0); // the rect's own edges, in part
			kept.state.globalAlpha = 1.f;
			paint (kept);
			// What the drawing leaves set is set after every copy too.
			auto& e = layer.endState;
			e = CKeptLayer::EndState ();
			e.frameColorSet = kept.state.frameColor != state.frameColor;
			e.fillColorSet = kept.state.fillColor != state.fillColor;
			e.fontColorSet = kept.state.fontColor != state.fontColor;
			e.lineWidthSet = kept.state.lineWidth != state.lineWidth;
			e.fontSet = kept.state.font.get () != state.font.get ();
			e.frameColor = kept.state.frameColor;
			e.fillColor = kept.state.fillColor;
			e.fontColor = kept.state.fontColor;
			e.lineWidth = kept.state.lineWidth;
			e.font = kept.state.font;
		}
		const bool ok = cairo_status (c) == CAIRO_STATUS_SUCCESS;
		cairo_destroy (c);
		if (!ok)
			return false;
		cairo_surface_flush (layer.surface);
		findOpaqueBox (layer);
		layer.key = key;
		layer.valid = true;
		++layer.redraws;
	}
	// Where the picture is opaque it is copied, which costs a fraction of blending it.
	const CRect opaque (layer.opaqueLeft + p.x0, layer.opaqueTop + p.y0, layer.opaqueRight + p.x0,
	                    layer.opaqueBottom + p.y0);
	CRect copied = opaque;
	copied.bound (clip);
	if (copied.isEmpty ())
		compositeKeptPicture (layer.surface, p.x0, p.y0, clip, 1.);
	else
	{
		compositeKeptPicture (layer.surface, p.x0, p.y0, copied, 1., true);
		// The rest of the clip, in up to four bands around the copied part.
		const CRect bands[] = {CRect (clip.left, clip.top, clip.right, copied.top),
		                       CRect (clip.left, copied.bottom, clip.right, clip.bottom),
		                       CRect (clip.left, copied.top, copied.left, copied.bottom),
		                       CRect (copied.right, copied.top, clip.right, copied.bottom)};
		for (const CRect& band : bands)
			if (!band.isEmpty ())
				compositeKeptPicture (layer.surface, p.x0, p.y0, band, 1.);
	}
	const auto& e = layer.endState;
	if (e.frameColorSet)
		state.frameColor = e.frameColor;
	if (e.fillColorSet)
		state.fillColor = e.fillColor;
	if (e.fontColorSet)
		state.fontColor = e.fontColor;
	if (e.lineWidthSet)
		state.lineWidth = e.lineWidth;
	if (e.fontSet)
		state.font = e.font;
	return true;
}

bool CairoDrawContext::drawBitmapFromKeptPicture (CBitmap* bitmap, const CRect& dest, const CPoint& offset, float alpha)
{
	const CGraphicsTransform& t = state.transform;
	// At scale 1 and whole-pixel placements cairo copies the image as it is: nothing to keep.
	if (cairo_status (cr) != CAIRO_STATUS_SUCCESS || !usable (t) || (t.m11 == 1. && t.m22 == 1.))
		return false;
	CRect n = dest;
	n.normalize ();
	const DevicePlacement p = placementOf (t, n);
	if (!p.ok)
		return false;
	CRect clip;
	if (!wholePixelClip (state.clipRect, p.device, p, clip))
		return false;
	const float a = alpha * state.globalAlpha;
	const double subX = p.device.left - p.x0, subY = p.device.top - p.y0;
	auto& pictures = bitmap->getScaledPictures ();
	CBitmap::ScaledPicture* found = nullptr;
	for (auto& picture : pictures)
		if (picture.m11 == t.m11 && picture.m22 == t.m22 && picture.subX == subX && picture.subY == subY &&
		    picture.width == n.getWidth () && picture.height == n.getHeight () && picture.offsetX == offset.x &&
		    picture.offsetY == offset.y && picture.alpha == a)
		{
			found = &picture;
			break;
		}
	if (!found)
	{
		cairo_surface_t* reuse = nullptr;
		if (pictures.size () >= kMaxPicturesPerBitmap)
		{
			auto oldest = std::min_element (pictures.begin (), pictures.end (),
			                                [] (const auto& x, const auto& y) { return x.lastUse < y.lastUse; });
			reuse = oldest->surface;
			pictures.erase (oldest);
		}
		cairo_surface_t* s = clearedSurface (reuse, p.width (), p.height ());
		if (!s)
			return false;
		// The image drawn as the direct way draws it, against nothing, at the same sub-pixel phase.
		// Drawn with the target's own matrix onto a surface placed at the picture's device origin, so that
		// cairo samples the image at the very positions it would in the target.
		cairo_surface_set_device_offset (s, -p.x0, -p.y0);
		cairo_t* c = cairo_create (s);
		cairo_matrix_t m;
		cairo_matrix_init (&m, t.m11, 0., 0., t.m22, t.dx, t.dy);
		cairo_set_matrix (c, &m);
		cairo_rectangle (c, n.left, n.top, n.getWidth (), n.getHeight ());
		cairo_clip (c);
		cairo_set_source_surface (c, bitmap->getSurface (), n.left - offset.x, n.top - offset.y);
		cairo_paint_with_alpha (c, a);
		const bool ok = cairo_status (c) == CAIRO_STATUS_SUCCESS;
		cairo_destroy (c);
		if (!ok)
		{
			cairo_surface_destroy (s);
			return false;
		}
		cairo_surface_flush (s);
		cairo_surface_set_device_offset (s, 0., 0.);
		pictures.push_back ({t.m11, t.m22, subX, subY, n.getWidth (), n.getHeight (), offset.x, offset.y, a, s, 0});
		found = &pictures.back ();
	}
	found->lastUse = ++useCounter;
	compositeKeptPicture (found->surface, p.x0, p.y0, clip, 1.);
	return true;
}

} // namespace VSTGUI
