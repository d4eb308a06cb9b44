// What does not change is kept as a picture and copied: a view's kept layer, bitmaps at the zoom they
// are shown at, and nothing drawn under an opaque view. The copies must land as the drawing would.
#include "helpers.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace VSTGUI;
using namespace testing_helpers;

namespace {

constexpr int kWidth = 300, kHeight = 200; // in points

// A surface of kWidth x kHeight points at the zoom under a gradient, so that every blend shows.
cairo_surface_t* backdrop (double zoom)
{
	return gradientSurface (static_cast<int> (std::ceil (kWidth * zoom)), static_cast<int> (std::ceil (kHeight * zoom)));
}

// Draws on a context of the surface, translated and clipped as a container does for its child.
void drawOn (cairo_surface_t* s, double zoom, const CRect& clip, const std::function<void (CDrawContext&)>& body)
{
	cairo_t* cr = cairo_create (s);
	{
		CairoDrawContext context (cr, CRect (0, 0, kWidth, kHeight), zoom);
		CDrawContext::Transform offset (context, CGraphicsTransform ().translate (7.3, 4.6));
		context.setClipRect (clip);
		body (context);
	}
	cairo_destroy (cr);
	cairo_surface_flush (s);
}

struct Difference
{
	int pixels {0};
	int largest {0};
	bool onlyAt (const std::function<bool (int, int)>& allowed) const { return outside == 0 && allowed (0, 0); }
	int outside {0}; // differing pixels where `allowed` said no
};

// Pixels of a and b that differ, and by how many levels at most; `allowed` says where they may.
Difference compare (cairo_surface_t* a, cairo_surface_t* b, const std::function<bool (int, int)>& allowed)
{
	Difference d;
	const int w = cairo_image_surface_get_width (a), h = cairo_image_surface_get_height (a);
	const int stride = cairo_image_surface_get_stride (a);
	const unsigned char* pa = cairo_image_surface_get_data (a);
	const unsigned char* pb = cairo_image_surface_get_data (b);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			int m = 0;
			for (int k = 0; k < 4; ++k)
				m = std::max (m, std::abs (pa[y * stride + 4 * x + k] - pb[y * stride + 4 * x + k]));
			if (m == 0)
				continue;
			++d.pixels;
			d.largest = std::max (d.largest, m);
			if (!allowed (x, y))
				++d.outside;
		}
	return d;
}

// Something like a scope's background: an opaque fill, translucent grid lines, one across the edge.
const CRect kLayerRect (10.25, 12.6, 250.4, 170.35);
void paintGrid (CDrawContext& c)
{
	const CRect& r = kLayerRect;
	c.setFillColor (CColor (7, 15, 20, 255));
	c.drawRect (r, kDrawFilled);
	c.setLineWidth (1.);
	c.setFrameColor (CColor (42, 70, 78, 205));
	for (int k = 0; k <= 8; ++k)
	{
		const double x = k == 8 ? r.right : r.left + r.getWidth () * k / 8.;
		c.drawLine (CPoint (x, r.top + 3.), CPoint (x, r.bottom - 2.));
	}
	c.setFrameColor (CColor (44, 91, 101, 255));
	c.drawLine (CPoint (r.left, r.top + 0.55 * r.getHeight ()), CPoint (r.right, r.top + 0.55 * r.getHeight ()));
	c.setFillColor (CColor (1, 2, 3, 255)); // what it leaves set
}

// Whether device pixel (x, y) is one that an edge of the rect crosses (only partly covered).
bool onPartialEdge (const CRect& device, int x, int y)
{
	auto crosses = [] (double edge, int p) { return edge > p && edge < p + 1; };
	const bool inside = x + 1 > device.left && x < device.right && y + 1 > device.top && y < device.bottom;
	return inside && (crosses (device.left, x) || crosses (device.right, x) || crosses (device.top, y) ||
	                  crosses (device.bottom, y));
}

CRect deviceRect (const CRect& r, double zoom)
{
	return CRect ((r.left + 7.3) * zoom, (r.top + 4.6) * zoom, (r.right + 7.3) * zoom, (r.bottom + 4.6) * zoom);
}

class KeptLayerAt : public ::testing::TestWithParam<double>
{
};

// Copied into place, the picture is the drawing: under the view's own clip the same pixels inside,
// and at most a rounding apart where the rect's edges cut pixels (there the kept picture was
// blended against nothing). Under a partial repaint's clip the drawing itself differs a little:
// lines are scan converted as cairo converts them, and rows a clip cuts through come out a level or
// a few from the same rows of a line drawn whole, which the kept picture is.
TEST_P (KeptLayerAt, TheCopyIsTheDrawingAndTheDrawingRunsOnce)
{
	const double zoom = GetParam ();
	const CRect device = deviceRect (kLayerRect, zoom);
	// The view's own clip, and a part of it on whole device pixels (a partial repaint).
	const CRect part (std::floor (60 * zoom) / zoom - 7.3, std::floor (30 * zoom) / zoom - 4.6,
	                  std::floor (200 * zoom) / zoom - 7.3, std::floor (150 * zoom) / zoom - 4.6);
	CKeptLayer layer;
	for (const CRect& clip : {kLayerRect, part, kLayerRect})
	{
		SCOPED_TRACE ("clip " + std::to_string (clip.left) + "," + std::to_string (clip.top));
		cairo_surface_t* direct = backdrop (zoom);
		cairo_surface_t* kept = backdrop (zoom);
		drawOn (direct, zoom, clip, paintGrid);
		CColor fillAfter;
		drawOn (kept, zoom, clip, [&] (CDrawContext& c) {
			c.drawKeptLayer (layer, kLayerRect, paintGrid);
			fillAfter = c.getFillColor ();
		});
		const Difference d = compare (direct, kept, [&] (int x, int y) { return onPartialEdge (device, x, y); });
		if (clip == kLayerRect)
		{
			EXPECT_EQ (d.outside, 0) << d.pixels << " pixels differ, by up to " << d.largest;
			EXPECT_LE (d.largest, 6);
		}
		else
		{
			EXPECT_LE (d.largest, 4) << d.pixels << " pixels differ";
			EXPECT_LT (d.pixels, 0.01 * device.getWidth () * device.getHeight ());
		}
		EXPECT_EQ (fillAfter, CColor (1, 2, 3, 255));
		cairo_surface_destroy (direct);
		cairo_surface_destroy (kept);
	}
	EXPECT_EQ (layer.getRedrawCount (), 1u);
}

INSTANTIATE_TEST_SUITE_P (Zooms, KeptLayerAt, ::testing::Values (0.65, 1.0, 2.0, 1.37));

TEST (KeptLayer, IsMadeAgainForAnotherSizeZoomPlacementOrLineStyleAndAfterInvalidate)
{
	CKeptLayer layer;
	int paints = 0;
	CRect rect = kLayerRect;
	auto draw = [&] (double zoom, double dx, const CLineStyle& style) {
		cairo_surface_t* s = backdrop (zoom);
		cairo_t* cr = cairo_create (s);
		{
			CairoDrawContext context (cr, CRect (0, 0, kWidth, kHeight), zoom);
			CDrawContext::Transform offset (context, CGraphicsTransform ().translate (dx, 0));
			context.setClipRect (rect);
			context.setLineStyle (style);
			context.drawKeptLayer (layer, rect, [&] (CDrawContext& c) {
				++paints;
				paintGrid (c);
			});
		}
		cairo_destroy (cr);
		cairo_surface_destroy (s);
	};
	const CLineStyle round (CLineStyle::kLineCapRound);
	draw (1., 0., kLineSolid);
	draw (1., 0., kLineSolid);
	EXPECT_EQ (paints, 1);
	draw (2., 0., kLineSolid);
	EXPECT_EQ (paints, 2); // another zoom
	draw (2., 0.25, kLineSolid);
	EXPECT_EQ (paints, 3); // another sub-pixel placement
	draw (2., 1., kLineSolid);
	EXPECT_EQ (paints, 4); // another placement is another picture too: one is kept
	draw (2., 1., round);
	EXPECT_EQ (paints, 5);
	layer.invalidate ();
	draw (2., 1., round);
	EXPECT_EQ (paints, 6);
	draw (2., 1., round);
	EXPECT_EQ (paints, 6);
	rect.right -= 20.; // the view made narrower
	draw (2., 1., round);
	EXPECT_EQ (paints, 7);
	draw (2., 1., round);
	EXPECT_EQ (paints, 7);
}

TEST (KeptLayer, ADrawingNotClippedToItsRectIsDrawnDirectly)
{
	// A clip past the rect would show what the drawing puts outside it, which the picture cuts off.
	const CRect wide (0, 0, kWidth, kHeight);
	cairo_surface_t* direct = backdrop (1.5);
	cairo_surface_t* kept = backdrop (1.5);
	drawOn (direct, 1.5, wide, paintGrid);
	CKeptLayer layer;
	drawOn (kept, 1.5, wide, [&] (CDrawContext& c) { c.drawKeptLayer (layer, kLayerRect, paintGrid); });
	EXPECT_EQ (compare (direct, kept, [] (int, int) { return false; }).pixels, 0);
	EXPECT_EQ (layer.getRedrawCount (), 0u);
	cairo_surface_destroy (direct);
	cairo_surface_destroy (kept);
}

TEST (KeptLayer, ARecordingContextSeesTheDrawingItself)
{
	RecordingDrawContext recording (CRect (0, 0, kWidth, kHeight));
	CKeptLayer layer;
	recording.drawKeptLayer (layer, kLayerRect, paintGrid);
	EXPECT_EQ (recording.callsOf (RecordingDrawContext::Op::Rect).size (), 1u);
	EXPECT_EQ (recording.callsOf (RecordingDrawContext::Op::Line).size (), 10u);
	EXPECT_EQ (layer.getRedrawCount (), 0u);
}

// --- bitmaps -------------------------------------------------------------------------------------

// A 40 x 30 image with soft edges and translucent parts.
SharedPointer<CBitmap> testBitmap ()
{
	auto bitmap = makeOwned<CBitmap> (40., 30.);
	cairo_t* cr = cairo_create (bitmap->getSurface ());
	cairo_pattern_t* p = cairo_pattern_create_radial (20, 15, 2, 20, 15, 20);
	cairo_pattern_add_color_stop_rgba (p, 0, 1.0, 0.9, 0.2, 1.0);
	cairo_pattern_add_color_stop_rgba (p, 1, 0.2, 0.1, 0.8, 0.3);
	cairo_set_source (cr, p);
	cairo_arc (cr, 20, 15, 14, 0, 2 * M_PI);
	cairo_fill (cr);
	cairo_pattern_destroy (p);
	cairo_destroy (cr);
	cairo_surface_flush (bitmap->getSurface ());
	return bitmap;
}

// The bitmap drawn by cairo itself, scaled from the image each time, as the context does without a
// kept picture.
void drawWithCairo (cairo_surface_t* s, double zoom, const CRect& clip, CBitmap& bitmap, const CRect& dest,
                    const CPoint& offset, double alpha)
{
	cairo_t* cr = cairo_create (s);
	cairo_rectangle (cr, (clip.left + 7.3) * zoom, (clip.top + 4.6) * zoom, clip.getWidth () * zoom,
	                 clip.getHeight () * zoom);
	cairo_clip (cr);
	cairo_matrix_t m;
	cairo_matrix_init (&m, zoom, 0, 0, zoom, 7.3 * zoom, 4.6 * zoom);
	cairo_set_matrix (cr, &m);
	cairo_rectangle (cr, dest.left, dest.top, dest.getWidth (), dest.getHeight ());
	cairo_clip (cr);
	cairo_set_source_surface (cr, bitmap.getSurface (), dest.left - offset.x, dest.top - offset.y);
	cairo_paint_with_alpha (cr, alpha);
	cairo_destroy (cr);
	cairo_surface_flush (s);
}

TEST (KeptBitmapPictures, ABitmapAtAZoomLandsAsCairoScalesItAndIsScaledOncePerPlacement)
{
	auto bitmap = testBitmap ();
	struct Case
	{
		const char* name;
		double zoom;
		CRect dest;
		CPoint offset;
		float alpha;
		CRect clip;
		size_t keptAfter; // pictures the bitmap keeps after the case (they accumulate over the cases)
	};
	const CRect all (0, 0, kWidth, kHeight);
	const Case cases[] = {
	    {"zoom 0.65, fractional place", 0.65, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 1.f, all, 1},
	    {"the same again", 0.65, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 1.f, all, 1},
	    {"another sub-pixel phase", 0.65, CRect (21.2, 30.7, 61.2, 60.7), CPoint (0, 0), 1.f, all, 2},
	    {"an offset into the image and less of it", 0.65, CRect (80, 30, 100, 50), CPoint (10, 5), 1.f, all, 3},
	    {"translucent", 2.0, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 0.4f, all, 4},
	    {"clipped on whole pixels", 2.0, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 0.4f,
	     CRect (30 - 7.3, 0, kWidth, kHeight), 4},
	    {"cut by a clip inside a pixel: scaled by cairo", 1.37, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 1.f,
	     CRect (35.1, 0, kWidth, kHeight), 4},
	    {"zoom 1: nothing to keep", 1.0, CRect (20.2, 30.7, 60.2, 60.7), CPoint (0, 0), 1.f, all, 4},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE (k.name);
		cairo_surface_t* expected = backdrop (k.zoom);
		cairo_surface_t* drawn = backdrop (k.zoom);
		drawWithCairo (expected, k.zoom, k.clip, *bitmap, k.dest, k.offset, k.alpha);
		drawOn (drawn, k.zoom, k.clip,
		        [&] (CDrawContext& c) { c.drawBitmap (bitmap, k.dest, k.offset, k.alpha); });
		// pixman steps through the image in fixed point from where a composite starts: the copy's own
		// start may round a sample position the other way, a level at most, at a few pixels.
		const Difference d = compare (expected, drawn, [] (int, int) { return false; });
		const double destPixels = k.dest.getWidth () * k.dest.getHeight () * k.zoom * k.zoom;
		EXPECT_LE (d.largest, 1);
		EXPECT_LE (d.pixels, 0.02 * destPixels);
		EXPECT_EQ (bitmap->getScaledPictures ().size (), k.keptAfter);
		cairo_surface_destroy (expected);
		cairo_surface_destroy (drawn);
	}
}

// --- under opaque views --------------------------------------------------------------------------

class OpaqueView : public LambdaView
{
public:
	using LambdaView::LambdaView;
	bool isOpaque () const override { return opaque; }
	bool opaque {true};
};

TEST (OpaqueViews, WhatLiesUnderAnOpaqueViewWithinTheRegionIsNotDrawn)
{
	struct Case
	{
		const char* name;
		CRect region;
		float alpha;
		bool opaque;
		bool underDrawn;
	};
	const Case cases[] = {
	    {"a region inside the opaque view", CRect (60, 60, 120, 100), 1.f, true, false},
	    {"the opaque view's whole rect", CRect (50, 40, 250, 160), 1.f, true, false},
	    {"a region reaching past it", CRect (40, 60, 120, 100), 1.f, true, true},
	    {"the view translucent", CRect (60, 60, 120, 100), 0.5f, true, true},
	    {"a view that is not opaque", CRect (60, 60, 120, 100), 1.f, false, true},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE (k.name);
		CFrame* frame = makeFrame (kWidth, kHeight, CColor (10, 20, 30, 255)); // close () lets it go
		int underDraws = 0, overDraws = 0, aboveDraws = 0;
		frame->addView (new LambdaView (CRect (0, 0, 200, 200), [&] (CDrawContext*, const CRect&) { ++underDraws; }));
		auto* over = new OpaqueView (CRect (50, 40, 250, 160), [&] (CDrawContext* c, const CRect& r) {
			++overDraws;
			c->setFillColor (kBlackCColor);
			c->drawRect (r, kDrawFilled);
		});
		over->opaque = k.opaque;
		over->setAlphaValue (k.alpha);
		frame->addView (over);
		frame->addView (new LambdaView (CRect (100, 80, 110, 90), [&] (CDrawContext*, const CRect&) { ++aboveDraws; }));
		RecordingDrawContext context (frame->getViewSize ());
		frame->drawFrame (&context, &k.region);
		EXPECT_EQ (underDraws, k.underDrawn ? 1 : 0);
		EXPECT_EQ (overDraws, 1);
		EXPECT_EQ (aboveDraws, k.region.rectOverlap (CRect (100, 80, 110, 90)) ? 1 : 0);
		// The frame's background is a filled rect of the region; the opaque view's is its own.
		const auto fills = context.callsOf (RecordingDrawContext::Op::Rect);
		ASSERT_FALSE (fills.empty ());
		EXPECT_EQ (fills.front ().state.fillColor == CColor (10, 20, 30, 255), k.underDrawn);
		frame->close ();
	}
}

TEST (OpaqueViews, AContainerIsOpaqueWithAnOpaqueBackgroundColourAndNoBitmap)
{
	CViewContainer container (CRect (0, 0, 10, 10));
	EXPECT_FALSE (container.isOpaque ()); // transparent colour by default
	container.setBackgroundColor (CColor (1, 2, 3, 255));
	EXPECT_TRUE (container.isOpaque ());
	container.setBackgroundColor (CColor (1, 2, 3, 254));
	EXPECT_FALSE (container.isOpaque ());
	container.setBackgroundColor (CColor (1, 2, 3, 255));
	container.setTransparency (true);
	EXPECT_FALSE (container.isOpaque ());
	container.setTransparency (false);
	container.setBackground (testBitmap ());
	EXPECT_FALSE (container.isOpaque ());
}

} // namespace

namespace {
// Where the kept picture is not opaque it is blended over what lies under it, as the drawing is: a
// level or two apart where its own parts overlap (they were blended together first, each rounded).
TEST (KeptLayer, ATranslucentPictureIsBlendedOverWhatLiesUnder)
{
	auto paintGlass = [] (CDrawContext& c) {
		c.setFillColor (CColor (200, 30, 90, 120));
		c.drawRect (kLayerRect, kDrawFilled);
		c.setFrameColor (CColor (20, 220, 90, 200));
		c.setLineWidth (3.);
		c.drawLine (CPoint (kLayerRect.left, kLayerRect.top), CPoint (kLayerRect.right, kLayerRect.bottom));
	};
	for (double zoom : {1.0, 2.0})
	{
		cairo_surface_t* direct = backdrop (zoom);
		cairo_surface_t* kept = backdrop (zoom);
		drawOn (direct, zoom, kLayerRect, paintGlass);
		CKeptLayer layer;
		drawOn (kept, zoom, kLayerRect, [&] (CDrawContext& c) { c.drawKeptLayer (layer, kLayerRect, paintGlass); });
		const CRect device = deviceRect (kLayerRect, zoom);
		const Difference d = compare (direct, kept, [&] (int x, int y) { return onPartialEdge (device, x, y); });
		EXPECT_EQ (layer.getRedrawCount (), 1u) << zoom;
		EXPECT_LE (d.largest, 2) << zoom << ": " << d.pixels << " pixels differ";
		cairo_surface_destroy (direct);
		cairo_surface_destroy (kept);
	}
}
} // namespace
