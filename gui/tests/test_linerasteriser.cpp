// Antialiased lines drawn by the cairo context's own rasteriser against the same lines stroked by
// cairo itself: no channel more than 16 levels apart, and at most 1 % of the pixels a line
// touches more than 2 levels apart. Lines the rasteriser leaves to cairo stay cairo's exactly.
#include "helpers.h"

#include "../src/spancompositor.h"

#include <pixman.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int kWidth = 200, kHeight = 160;

// A line as a view draws it: in the drawing's coordinates, under a zoom and an offset.
struct Line
{
	CPoint from, to;
	double width {1.};
	CLineStyle::LineCap cap {CLineStyle::kLineCapButt};
	CColor colour {kBlackCColor};
	float globalAlpha {1.f};
	CLineStyle::LineJoin join {CLineStyle::kLineJoinMiter};
};

struct Scene
{
	double zoom {1.};
	CPoint offset;               // a container's translation
	CRect clip {-50, -50, 1000, 1000}; // in the drawing's coordinates
	cairo_format_t format {CAIRO_FORMAT_ARGB32};
	bool clearTarget {false};    // a new transparent image rather than a picture

	explicit Scene (double zoom) : zoom (zoom) {}
};

cairo_surface_t* target (const Scene& scene)
{
	if (scene.clearTarget)
		return cairo_image_surface_create (scene.format, kWidth, kHeight);
	return testing_helpers::gradientSurface (kWidth, kHeight, scene.format);
}

cairo_line_cap_t cairoCap (CLineStyle::LineCap cap)
{
	return cap == CLineStyle::kLineCapRound ? CAIRO_LINE_CAP_ROUND
	       : cap == CLineStyle::kLineCapSquare ? CAIRO_LINE_CAP_SQUARE
	                                           : CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin (CLineStyle::LineJoin join)
{
	return join == CLineStyle::kLineJoinRound ? CAIRO_LINE_JOIN_ROUND
	       : join == CLineStyle::kLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
	                                            : CAIRO_LINE_JOIN_MITER;
}

// The lines through the cairo context, one after the other.
void drawWithContext (cairo_surface_t* s, const Scene& scene, const std::vector<Line>& lines,
                      const std::vector<double>& dashes = {})
{
	cairo_t* cr = cairo_create (s);
	{
		// The context is given the surface's size in the drawing's coordinates, so at each zoom it
		// spans the whole surface; at zoom 2 that is 100 by 80. The inner block ends the transform
		// and the context while cr is still alive.
		CairoDrawContext context (cr, CRect (0, 0, kWidth / scene.zoom, kHeight / scene.zoom), scene.zoom);
		// The offset transform lasts for the whole block, so every line and the clip set after it
		// are translated by the container's offset.
		CDrawContext::Transform offset (context, CGraphicsTransform ().translate (scene.offset.x, scene.offset.y));
		context.setClipRect (scene.clip);
		for (const Line& l : lines)
		{
			context.setLineWidth (l.width);
			// The dashes go to the context unscaled; drawWithCairo multiplies them by the line
			// width to get the same pattern.
			context.setLineStyle (CLineStyle (l.cap, l.join, 0., dashes));
			context.setFrameColor (l.colour);
			context.setGlobalAlpha (l.globalAlpha);
			context.drawLine (l.from, l.to);
		}
	}
	cairo_destroy (cr);
}

// The same lines stroked by cairo: the clip as the context keeps it in device pixels, the zoom
// and offset as a matrix, the colour times the global alpha.
void drawWithCairo (cairo_surface_t* s, const Scene& scene, const std::vector<Line>& lines,
                    const std::vector<double>& dashes = {}, cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT)
{
	// The clip is moved by the offset and then scaled by the zoom, so cairo gets it in device
	// pixels. For example, clip (30,30,70,60) with offset (3.5,-2.25) at zoom 2 becomes
	// (67,55.5,147,115.5).
	CRect clip = scene.clip;
	clip.offset (scene.offset.x, scene.offset.y);
	const CRect device (clip.left * scene.zoom, clip.top * scene.zoom, clip.right * scene.zoom,
	                    clip.bottom * scene.zoom);
	cairo_t* cr = cairo_create (s);
	cairo_rectangle (cr, device.left, device.top, device.getWidth (), device.getHeight ());
	cairo_clip (cr);
	cairo_matrix_t m;
	// The matrix maps x to zoom·(x + offset.x). With offset 3.5 at zoom 2, the translation is 7,
	// which matches the context's transform followed by its zoom.
	cairo_matrix_init (&m, scene.zoom, 0, 0, scene.zoom, scene.offset.x * scene.zoom, scene.offset.y * scene.zoom);
	cairo_set_matrix (cr, &m);
	cairo_set_antialias (cr, antialias);
	for (const Line& l : lines)
	{
		cairo_set_line_width (cr, l.width);
		cairo_set_line_cap (cr, cairoCap (l.cap));
		cairo_set_line_join (cr, cairoJoin (l.join));
		// The pattern is rebuilt for each line because it scales with that line's width: {2, 1.5}
		// at width 3 becomes {6, 4.5}.
		std::vector<double> scaled;
		for (double d : dashes)
			scaled.push_back (d * l.width);
		// With no dashes the count is 0, which turns dashing off for this stroke.
		cairo_set_dash (cr, scaled.data (), static_cast<int> (scaled.size ()), 0.);
		// cairo takes the colour unpremultiplied, with the global alpha folded into its alpha. For
		// example, alpha 125 with global alpha 0.6 gives about 0.294.
		cairo_set_source_rgba (cr, l.colour.red / 255., l.colour.green / 255., l.colour.blue / 255.,
		                       (l.colour.alpha / 255.) * l.globalAlpha);
		cairo_move_to (cr, l.from.x, l.from.y);
		cairo_line_to (cr, l.to.x, l.to.y);
		cairo_stroke (cr);
	}
	cairo_destroy (cr);
}

// How two pictures differ over the pixels either changed from the untouched picture; an RGB24
// picture's unused byte is left out.
struct Difference
{
	// A channel whose difference is 6 is counted in index 4, the 5-8 bin.
	std::array<long, 7> channels {}; // |difference| 0, 1, 2, 3-4, 5-8, 9-16, over 16
	// The largest channel difference found in any touched pixel.
	int largest {0};
	// The number of pixels that either drawing changed. This is the denominator of the 1 % rule.
	int touched {0};
	// The number of touched pixels whose largest channel difference exceeds 2.
	int overTwo {0};

	// For example, 250 touched pixels allow 2 over two, since 200 ≤ 250, but not 3, since 300 >
	// 250.
	bool withinTolerance () const { return largest <= 16 && overTwo * 100 <= touched; }
	// Sums the counts and keeps the larger maximum, so a total over many lines can be tested and
	// printed like a single one.
	void add (const Difference& o)
	{
		for (size_t i = 0; i < channels.size (); ++i)
			channels[i] += o.channels[i];
		largest = std::max (largest, o.largest);
		touched += o.touched;
		overTwo += o.overTwo;
	}
	std::string describe () const
	{
		char text[200];
		std::snprintf (text, sizeof (text),
		               "%d pixels touched, %d more than 2 apart, largest %d; channels 0/1/2/3-4/5-8/9-16/>16 apart: "
		               "%ld/%ld/%ld/%ld/%ld/%ld/%ld",
		               touched, overTwo, largest, channels[0], channels[1], channels[2], channels[3], channels[4],
		               channels[5], channels[6]);
		return text;
	}
};

Difference compare (cairo_surface_t* a, cairo_surface_t* b, cairo_surface_t* untouched)
{
	// The flush makes pending drawing reach the image data before it is read directly.
	for (auto* s : {a, b, untouched})
		cairo_surface_flush (s);
	const int channelsCompared = cairo_image_surface_get_format (a) == CAIRO_FORMAT_RGB24 ? 3 : 4;
	// The stride is taken from a alone, so all three surfaces are expected to share one format and
	// size.
	const int stride = cairo_image_surface_get_stride (a);
	const unsigned char* pa = cairo_image_surface_get_data (a);
	const unsigned char* pb = cairo_image_surface_get_data (b);
	const unsigned char* pu = cairo_image_surface_get_data (untouched);
	Difference d;
	for (int y = 0; y < kHeight; ++y)
		for (int x = 0; x < kWidth; ++x)
		{
			// Each pixel takes 4 bytes. Rows start a stride apart, which may be more than
			// 4·kWidth.
			const int at = y * stride + 4 * x;
			// A pixel that neither drawing changed is skipped, so the counts cover only the lines'
			// own pixels and not the background.
			if (std::memcmp (pa + at, pu + at, 4) == 0 && std::memcmp (pb + at, pu + at, 4) == 0)
				continue;
			++d.touched;
			int largest = 0;
			for (int k = 0; k < channelsCompared; ++k)
			{
				const int diff = std::abs (pa[at + k] - pb[at + k]);
				largest = std::max (largest, diff);
				// The bins are 0, 1 and 2 exactly, then 3-4, 5-8, 9-16 and over 16. For example,
				// 12 goes to index 5.
				++d.channels[diff <= 2 ? diff : diff <= 4 ? 3 : diff <= 8 ? 4 : diff <= 16 ? 5 : 6];
			}
			d.largest = std::max (d.largest, largest);
			// A pixel counts once, judged by its worst channel.
			d.overTwo += largest > 2;
		}
	return d;
}

// The lines through the context against the same lines stroked by cairo.
Difference againstCairo (const Scene& scene, const std::vector<Line>& lines)
{
	cairo_surface_t* ours = target (scene);
	cairo_surface_t* theirs = target (scene);
	// The untouched surface is never drawn on. It only marks which pixels the two drawings
	// changed.
	cairo_surface_t* untouched = target (scene);
	drawWithContext (ours, scene, lines);
	drawWithCairo (theirs, scene, lines);
	const Difference d = compare (ours, theirs, untouched);
	for (auto* s : {ours, theirs, untouched})
		cairo_surface_destroy (s);
	return d;
}

std::string describe (const Scene& scene, const Line& l)
{
	char text[240];
	std::snprintf (text, sizeof (text),
	               "zoom %.2f clip %.2f,%.2f-%.2f,%.2f line (%.3f,%.3f)-(%.3f,%.3f) width %.2f cap %d join %d colour "
	               "%d,%d,%d,%d alpha %.2f %s%s",
	               scene.zoom, scene.clip.left, scene.clip.top, scene.clip.right, scene.clip.bottom, l.from.x,
	               l.from.y, l.to.x, l.to.y, l.width, int (l.cap), int (l.join), l.colour.red, l.colour.green,
	               l.colour.blue, l.colour.alpha, l.globalAlpha,
	               scene.format == CAIRO_FORMAT_RGB24 ? "RGB24" : "ARGB32", scene.clearTarget ? " clear" : "");
	return text;
}

// Each line alone against cairo; prints the sum of the differences.
Difference expectEachWithinTolerance (const char* name, const Scene& scene, const std::vector<Line>& lines)
{
	Difference total;
	for (const Line& l : lines)
	{
		// Each line is drawn on its own surfaces, so a failure names the single line that caused
		// it rather than a pile-up of several.
		const Difference d = againstCairo (scene, {l});
		EXPECT_TRUE (d.withinTolerance ()) << name << ": " << describe (scene, l) << ": " << d.describe ();
		total.add (d);
	}
	return total;
}

// The colours are picked by index modulo their count, so neighbouring lines in a table get
// different ones.
const CColor kColours[] = {
    CColor (255, 88, 16, 42),   // the waveform's faint glow
    CColor (143, 73, 255, 125), // its middle glow
    CColor (195, 135, 255, 245),
    CColor (20, 200, 100, 255), // opaque
    CColor (250, 250, 250, 254),
};
// One zoom below 1, the identity, and one above.
constexpr double kZooms[] = {0.65, 1., 2.};
constexpr CLineStyle::LineCap kCaps[] = {CLineStyle::kLineCapButt, CLineStyle::kLineCapRound,
                                         CLineStyle::kLineCapSquare};
// The first two: hairlines about the width under which cairo strokes nothing off the axes.
constexpr double kLineWidths[] = {0.03, 0.07, 0.5, 1., 1.5, 2.4, 7., 14., 30.};
// Degrees, the axes among them.
constexpr double kAngles[] = {0, 90, 180, 270, 1, 3, 10, 30, 45, 60, 80, 89, 91, 135, 178, 200, 315, 359};

// A line of the given angle and length through a point; with onCentres its ends lie on device
// pixel centres (rounded there), else at uneven fractions.
Line lineAt (double zoom, double angle, double length, bool onCentres, int index)
{
	// The start point (48.3, 41.7) lies off the pixel grid at every zoom in kZooms.
	const double a = angle * M_PI / 180.;
	CPoint from (48.3, 41.7), to (48.3 + length * std::cos (a), 41.7 + length * std::sin (a));
	if (onCentres)
	{
		// At zoom 2, 48.3 becomes (floor(96.6) + 0.5) / 2 = 48.25, the centre of device pixel 96.
		auto centre = [zoom] (double v) { return (std::floor (v * zoom) + 0.5) / zoom; };
		from = CPoint (centre (from.x), centre (from.y));
		to = CPoint (centre (to.x), centre (to.y));
	}
	Line l;
	l.from = from;
	l.to = to;
	l.colour = kColours[index % std::size (kColours)];
	// Indices 3, 10, 17 and so on, one line in seven, also get a global alpha of 0.6.
	l.globalAlpha = index % 7 == 3 ? 0.6f : 1.f;
	return l;
}

} // namespace

// The test covers 3 zooms, 3 caps and 9 widths, each with 18 angles in two placements, which makes
// 2916 lines. index runs on across all of them, so colours and global alphas vary between tables.
TEST (LineRasteriser, LinesOfEveryWidthAngleCapAndZoomStayWithinTheToleranceOfCairo)
{
	Difference total;
	int index = 0;
	for (double zoom : kZooms)
		for (auto cap : kCaps)
			for (double width : kLineWidths)
			{
				std::vector<Line> lines;
				for (double angle : kAngles)
					for (bool onCentres : {true, false})
					{
						// Because index increases on every line, the pixel-centred and uneven
						// versions of an angle get different colours.
						Line l = lineAt (zoom, angle, 30., onCentres, index++);
						l.width = width;
						l.cap = cap;
						lines.push_back (l);
					}
				total.add (expectEachWithinTolerance ("table", Scene {zoom}, lines));
			}
	std::printf ("lines against cairo: %s\n", total.describe ().c_str ());
}

// The test covers 72 lines with round or bevel joins: 2 joins, 3 zooms, 4 angles and 3 caps. It
// then draws 45 lines on RGB24 targets, where compare skips the fourth byte of each pixel.
TEST (LineRasteriser, OtherJoinsAndAnRGB24TargetStayWithinTheTolerance)
{
	// A join decides whether cairo fills a line along the axes as a box or scan converts it.
	Difference total;
	int index = 0;
	for (auto join : {CLineStyle::kLineJoinRound, CLineStyle::kLineJoinBevel})
		for (double zoom : kZooms)
		{
			std::vector<Line> lines;
			for (double angle : {0., 90., 30., 200.})
				for (auto cap : kCaps)
				{
					Line l = lineAt (zoom, angle, 25., false, index++);
					l.width = 5.5;
					l.cap = cap;
					l.join = join;
					lines.push_back (l);
				}
			total.add (expectEachWithinTolerance ("joins", Scene {zoom}, lines));
		}
	// index carries on from the join lines, so the RGB24 lines continue the colour cycle rather
	// than restart it.
	for (double zoom : kZooms)
	{
		Scene scene {zoom};
		scene.format = CAIRO_FORMAT_RGB24;
		std::vector<Line> lines;
		for (double angle : {0., 90., 45., 10., 300.})
			for (double width : {0.5, 2.4, 14.})
			{
				Line l = lineAt (zoom, angle, 35., false, index++);
				l.width = width;
				lines.push_back (l);
			}
		total.add (expectEachWithinTolerance ("RGB24", scene, lines));
	}
	std::printf ("joins and RGB24 against cairo: %s\n", total.describe ().c_str ());
}

TEST (LineRasteriser, ClipsCuttingThroughLinesStayWithinTheTolerance)
{
	// Clips in the drawing's coordinates: whole pixels at zoom 1, fractional ones, one narrower than
	// a pixel, and an offset container.
	const CRect clips[] = {
	    CRect (30, 30, 70, 60), CRect (33.3, 27.7, 61.45, 58.9), CRect (-5, 38.25, 200, 46.6),
	    CRect (51.2, 0, 51.9, 100), CRect (0, 0, 47.77, 43.3),
	};
	// There are 3 zooms, 5 clips and 2 offsets, each with 7 angles and 3 widths, which makes 630
	// lines.
	Difference total;
	int index = 0;
	for (double zoom : kZooms)
		for (const CRect& clip : clips)
			for (const CPoint offset : {CPoint (0, 0), CPoint (3.5, -2.25)})
			{
				Scene scene {zoom};
				scene.clip = clip;
				scene.offset = offset;
				std::vector<Line> lines;
				for (double angle : {0., 90., 7., 35., 100., 170., 250.})
					for (double width : {0.5, 3., 14.})
					{
						Line l = lineAt (zoom, angle, 28., false, index++);
						l.from.offset (-10, -6); // through the clips' sides
						l.width = width;
						// index has already been incremented, so the caps cycle through all three
						// along the table.
						l.cap = kCaps[index % 3];
						lines.push_back (l);
					}
				total.add (expectEachWithinTolerance ("clipped", scene, lines));
			}
	std::printf ("clipped lines against cairo: %s\n", total.describe ().c_str ());
}

// A pixel counts as touched here only where the context changed the untouched picture. Any such
// pixel fails the test.
TEST (LineRasteriser, LinesOutsideTheClipOrTheSurfaceDrawNothing)
{
	for (double zoom : kZooms)
	{
		Scene scene {zoom};
		// The clip's right and bottom sides are fractional, so the lines beside them must stay
		// clear even of partly covered pixels.
		scene.clip = CRect (20, 20, 60.5, 50.25);
		const std::vector<Line> lines {
		    {CPoint (70, 10), CPoint (120, 40), 6.}, // right of the clip
		    {CPoint (0, 55), CPoint (100, 58), 2., CLineStyle::kLineCapRound},  // below it
		    {CPoint (-300, -40), CPoint (-20, -90), 14.},                      // off the surface
		    {CPoint (1000, 500), CPoint (4000, 600), 30., CLineStyle::kLineCapSquare},
		};
		for (const Line& l : lines)
		{
			cairo_surface_t* ours = target (scene);
			cairo_surface_t* untouched = target (scene);
			drawWithContext (ours, scene, {l});
			// ours is compared against untouched twice. With b equal to the reference, touched
			// counts exactly the pixels the context changed.
			EXPECT_EQ (compare (ours, untouched, untouched).touched, 0) << describe (scene, l);
			cairo_surface_destroy (ours);
			cairo_surface_destroy (untouched);
		}
	}
}

// The test covers 3 caps, 4 widths and 2 points at each of 3 zooms, which makes 72 zero-length
// segments. One point is on a pixel centre at zoom 1 and one is off it.
TEST (LineRasteriser, SegmentsWithoutLengthAreDotsWithRoundCapsAndNothingElseAsCairoDrawsThem)
{
	// cairo (1.16) strokes a point with round caps as a dot and with butt or square caps not at all.
	Difference total;
	int index = 0;
	for (double zoom : kZooms)
	{
		std::vector<Line> lines;
		for (auto cap : kCaps)
			for (double width : {0.5, 1.3, 6., 21.})
				for (const CPoint at : {CPoint (40.5, 40.5), CPoint (52.37, 33.81)})
				{
					Line l;
					l.from = l.to = at;
					l.width = width;
					l.cap = cap;
					l.colour = kColours[index++ % std::size (kColours)];
					lines.push_back (l);
				}
		total.add (expectEachWithinTolerance ("points", Scene {zoom}, lines));
	}
	// Butt and square points leave no pixels, so this check stops the test passing with nothing
	// drawn at all.
	EXPECT_GT (total.touched, 0) << "the round dots draw";
	std::printf ("points against cairo: %s\n", total.describe ().c_str ());
}

// The whole fan is compared as one drawing. Each stroke composites over the earlier ones, so
// rounding in one stroke carries into the next.
TEST (LineRasteriser, TranslucentStrokesOverEachOtherCompositeAsCairoCompositesThem)
{
	// A fan of translucent lines over one another, each over the others' result, on a picture and
	// on a new transparent image (which cairo knows to be clear).
	for (double zoom : kZooms)
		for (bool clear : {false, true})
		{
			Scene scene {zoom};
			scene.clearTarget = clear;
			std::vector<Line> lines;
			for (int k = 0; k < 24; ++k)
			{
				// The angles step by 15° from 2°, and even-numbered lines sit on pixel centres.
				// The alpha then rises from 40 to 224 and the width cycles through 1, 4, 7, 10 and
				// 13.
				Line l = lineAt (zoom, k * 15. + 2., 40., k % 2 == 0, k);
				l.colour.alpha = static_cast<uint8_t> (40 + 8 * k);
				l.width = 1. + (k % 5) * 3.;
				l.cap = kCaps[k % 3];
				lines.push_back (l);
			}
			const Difference d = againstCairo (scene, lines);
			EXPECT_TRUE (d.withinTolerance ()) << "zoom " << zoom << (clear ? ", clear" : "") << ": " << d.describe ();
			// The fan must cover more than 1000 pixels, so the tolerance is not met merely by
			// drawing little.
			EXPECT_GT (d.touched, 1000);
		}
}

TEST (LineRasteriser, NonFiniteAndHugeLinesNeitherCrashNorStopLaterDrawing)
{
	// The test draws NaN and infinite ends, a line a million units wide and long, a thin line
	// spanning ±10⁶, and a round-capped line under a 10⁵ scale. Each must leave the cairo context
	// without an error.
	const double nan = std::nan (""), inf = INFINITY;
	for (double zoom : kZooms)
	{
		Scene scene {zoom};
		cairo_surface_t* ours = target (scene);
		cairo_t* cr = cairo_create (ours);
		{
			CairoDrawContext c (cr, CRect (0, 0, kWidth / zoom, kHeight / zoom), zoom);
			c.setFrameColor (CColor (200, 30, 30, 120));
			c.setLineWidth (3.);
			c.drawLine (CPoint (nan, 10), CPoint (50, 50));
			c.drawLine (CPoint (10, 10), CPoint (inf, 50));
			c.drawLine (CPoint (-inf, 10), CPoint (10, nan));
			c.setLineWidth (1.0e6);
			c.drawLine (CPoint (-1.0e6, -1.0e6), CPoint (1.0e6, 1.0e6));
			c.setLineWidth (2.);
			c.drawLine (CPoint (-1.0e6, 30), CPoint (1.0e6, 31));
			{
				// The huge scale lasts only for this block, so the blue line after it is drawn at
				// the plain zoom.
				CDrawContext::Transform huge (c, CGraphicsTransform ().scale (1.0e5, 1.0e5));
				c.setLineStyle (CLineStyle (CLineStyle::kLineCapRound));
				c.drawLine (CPoint (-1.0e6, -3.0e5), CPoint (1.0e6, 2.0e5));
			}
			// Drawing goes on.
			c.setFrameColor (kBlueCColor);
			c.setLineWidth (6.);
			c.drawLine (CPoint (70, 60), CPoint (90, 60));
		}
		// The status is read while cr is still alive, after the context has finished with it.
		EXPECT_EQ (cairo_status (cr), CAIRO_STATUS_SUCCESS);
		cairo_destroy (cr);
		cairo_surface_flush (ours);
		// An ARGB32 pixel is read as one native 32-bit word, with alpha in the top byte and blue
		// in the bottom.
		const auto* pixels = reinterpret_cast<const uint32_t*> (cairo_image_surface_get_data (ours));
		const int stride = cairo_image_surface_get_stride (ours) / 4;
		// The probe is (80, 60) in the drawing's coordinates scaled by the zoom; at 0.65 that is
		// pixel (52, 39). It lies inside the 6-wide blue line from x 70 to 90, so it must be fully
		// opaque blue.
		EXPECT_EQ (pixels[static_cast<int> (60 * zoom) * stride + static_cast<int> (80 * zoom)], 0xff0000ffu)
		    << "zoom " << zoom << ": the last line";
		cairo_surface_destroy (ours);
	}
}

TEST (LineRasteriser, DashedAndAliasedLinesStayWithCairo)
{
	for (double zoom : kZooms)
	{
		const Scene scene {zoom};
		std::vector<Line> lines;
		for (double angle : {0., 30., 90., 200.})
		{
			// The angle doubles as the colour index, so each of the four lines gets its own
			// colour.
			Line l = lineAt (zoom, angle, 40., false, static_cast<int> (angle));
			l.width = 3.;
			lines.push_back (l);
		}
		cairo_surface_t* ours = target (scene);
		cairo_surface_t* theirs = target (scene);
		cairo_surface_t* untouched = target (scene);
		// Both sides get the same {2, 1.5} pattern. drawWithCairo scales it by the width of 3 to
		// {6, 4.5} in the drawing's units.
		drawWithContext (ours, scene, lines, {2., 1.5});
		drawWithCairo (theirs, scene, lines, {2., 1.5});
		Difference d = compare (ours, theirs, untouched);
		EXPECT_GT (d.touched, 0);
		// Dashed lines must match to the last bit, as the lines the rasteriser leaves to cairo do,
		// not just within the tolerance.
		EXPECT_EQ (d.largest, 0) << "dashed, zoom " << zoom << ": " << d.describe ();

		cairo_surface_destroy (ours);
		cairo_surface_destroy (theirs);
		// New targets are made for the aliased round. untouched was never drawn on, so it is kept
		// as the reference.
		ours = target (scene);
		theirs = target (scene);
		cairo_t* cr = cairo_create (ours);
		{
			CairoDrawContext c (cr, CRect (0, 0, kWidth / zoom, kHeight / zoom), zoom);
			// The context keeps its default line style here, so the lines are butt-capped,
			// miter-joined and undashed, matching drawWithCairo's defaults with an empty dash
			// list.
			c.setDrawMode (kAliasing);
			for (const Line& l : lines)
			{
				c.setLineWidth (l.width);
				c.setFrameColor (l.colour);
				c.drawLine (l.from, l.to);
			}
		}
		cairo_destroy (cr);
		drawWithCairo (theirs, scene, lines, {}, CAIRO_ANTIALIAS_NONE);
		d = compare (ours, theirs, untouched);
		EXPECT_GT (d.touched, 0);
		EXPECT_EQ (d.largest, 0) << "aliased, zoom " << zoom << ": " << d.describe ();
		for (auto* s : {ours, theirs, untouched})
			cairo_surface_destroy (s);
	}
}

TEST (LineRasteriser, ATargetWithADeviceOffsetIsLeftToCairo)
{
	// The pixels cairo would write are not where the context would look for them.
	const Scene scene {1.};
	std::vector<Line> lines;
	for (double angle : {10., 100., 250.})
	{
		Line l = lineAt (1., angle, 30., false, static_cast<int> (angle));
		l.width = 4.;
		lines.push_back (l);
	}
	cairo_surface_t* ours = target (scene);
	cairo_surface_t* theirs = target (scene);
	cairo_surface_t* untouched = target (scene);
	cairo_surface_set_device_offset (ours, 7, 3);
	// Both targets get the same offset, so cairo's own stroke on theirs is the exact expectation
	// for ours.
	cairo_surface_set_device_offset (theirs, 7, 3);
	drawWithContext (ours, scene, lines);
	drawWithCairo (theirs, scene, lines);
	const Difference d = compare (ours, theirs, untouched);
	EXPECT_GT (d.touched, 0);
	EXPECT_EQ (d.largest, 0) << d.describe ();
	for (auto* s : {ours, theirs, untouched})
		cairo_surface_destroy (s);
}

TEST (LineRasteriser, ItsMemoryOutlivesTheContextUntilTheThreadsCachesAreReleased)
{
	// The caches are emptied first, so every byte count that follows starts from zero whatever
	// earlier tests on this thread left behind.
	CairoDrawContext::releaseThreadCaches ();
	ASSERT_EQ (CairoDrawContext::threadCacheBytes (), 0u);
	const Scene scene {1.};
	Line slanted = lineAt (1., 30., 40., false, 1);
	slanted.width = 5.;

	// A dashed line is cairo's: no rows of ours are made.
	cairo_surface_t* s = target (scene);
	// This surface, with its dashed line, later serves as the reference picture for the
	// comparisons. Only largest is checked there, so the reference choice affects only which
	// pixels are counted.
	drawWithContext (s, scene, {slanted}, {2., 1.});
	EXPECT_EQ (CairoDrawContext::threadCacheBytes (), 0u);

	cairo_surface_t* first = target (scene);
	drawWithContext (first, scene, {slanted});
	const size_t kept = CairoDrawContext::threadCacheBytes ();
	// More than kWidth bytes are kept after the context is gone, which shows the context's rows
	// outlive it.
	EXPECT_GT (kept, static_cast<size_t> (kWidth)) << "the line was rasterised by the context";

	// Kept for the next context, and the same pixels from it.
	cairo_surface_t* second = target (scene);
	drawWithContext (second, scene, {slanted});
	// A second context of the same size reuses what was kept rather than adding to it.
	EXPECT_EQ (CairoDrawContext::threadCacheBytes (), kept);
	EXPECT_EQ (compare (first, second, s).largest, 0);

	CairoDrawContext::releaseThreadCaches ();
	EXPECT_EQ (CairoDrawContext::threadCacheBytes (), 0u);
	cairo_surface_t* third = target (scene);
	drawWithContext (third, scene, {slanted});
	// After a release the context builds its memory again and must draw the same pixels as before.
	EXPECT_EQ (compare (first, third, s).largest, 0) << "drawing after the release";
	// Released again, so later tests on this thread start with empty caches.
	CairoDrawContext::releaseThreadCaches ();
	for (auto* surface : {s, first, second, third})
		cairo_surface_destroy (surface);
}

// The compositor against pixman's OVER (translucent colours, what cairo composites them with) and
// cairo's interpolation of opaque colours, over random pixels, coverages and colours.
TEST (SpanCompositor, MatchesPixmanAndCairoExactly)
{
	// A fixed seed makes every run draw the same 400 trials.
	std::mt19937 random (7);
	auto below = [&random] (uint32_t n) { return static_cast<uint32_t> (random () % n); };
	// This is the rounding division by 255: (a·b + 0x7f + ((a·b + 0x7f) >> 8)) >> 8 gives
	// round(a·b / 255) for bytes.
	auto cairoMultiply = [] (uint32_t a, uint32_t b) {
		const uint32_t t = a * b + 0x7f;
		return (t + (t >> 8)) >> 8;
	};
	int mismatches = 0;
	for (int trial = 0; trial < 400; ++trial)
	{
		const bool opaque = trial % 3 == 0;
		// Opaque trials, one in three, take an alpha from 0xff00 to 0xffff. The others take an
		// alpha below 0xff00 and are checked against pixman.
		const uint16_t alpha = static_cast<uint16_t> (opaque ? 0xff00 + below (256) : below (0xff00));
		uint16_t channel[3];
		for (auto& c : channel)
			c = static_cast<uint16_t> (below (65536) * uint32_t (alpha) / 65535);
		const SolidColour colour = SolidColour::fromCairoShorts (channel[0], channel[1], channel[2], alpha);
		// Runs are 1 to 40 pixels long, so one-pixel spans are covered as well as longer ones.
		const int count = 1 + static_cast<int> (below (40));
		std::vector<uint32_t> pixels (count), blended (count), one (count), run (count);
		std::vector<uint8_t> coverage (count);
		const uint8_t runCoverage = static_cast<uint8_t> (below (256));
		for (int i = 0; i < count; ++i)
		{
			pixels[i] = static_cast<uint32_t> (random ());
			// Two separate draws pick the coverage. Roughly a quarter of the pixels are fully
			// covered, about 3/16 are uncovered, and the rest get a random coverage.
			coverage[i] = static_cast<uint8_t> (below (4) == 0 ? 255 : below (4) == 0 ? 0 : below (256));
		}
		blended = pixels;
		run = pixels;
		// Three paths are checked against the same expectation. blend takes a coverage for each
		// pixel, blendOne takes one pixel at a time, and Run applies a single coverage to the
		// whole span.
		SpanCompositor::blend (blended.data (), coverage.data (), count, colour);
		for (int i = 0; i < count; ++i)
			one[i] = SpanCompositor::blendOne (pixels[i], coverage[i], colour);
		SpanCompositor::Run (colour, runCoverage).apply (run.data (), count);

		auto expected = [&] (uint32_t d, uint8_t m) -> uint32_t {
			if (opaque)
			{
				// No coverage leaves the destination exactly as it was.
				if (m == 0)
					return d;
				uint32_t out = 0;
				// Each of the four bytes, alpha included, is interpolated as colour·m +
				// destination·(255 − m), each term rounded and the sum clamped to 255.
				for (int k = 0; k < 32; k += 8)
					out |= std::min (255u, cairoMultiply ((colour.pixel >> k) & 0xff, m) +
					                           cairoMultiply ((d >> k) & 0xff, 255u - m))
					       << k;
				return out;
			}
			// The source is pixman's solid fill in 16-bit channels. The mask and the destination
			// are 1×1 images stored in the local words, which pixman reads and writes in place.
			pixman_color_t solid {channel[0], channel[1], channel[2], alpha};
			pixman_image_t* source = pixman_image_create_solid_fill (&solid);
			uint32_t mask = m, out = d;
			pixman_image_t* maskImage = pixman_image_create_bits (PIXMAN_a8, 1, 1, &mask, 4);
			pixman_image_t* dest = pixman_image_create_bits (PIXMAN_a8r8g8b8, 1, 1, &out, 4);
			pixman_image_composite32 (PIXMAN_OP_OVER, source, maskImage, dest, 0, 0, 0, 0, 0, 0, 1, 1);
			pixman_image_unref (source);
			pixman_image_unref (maskImage);
			pixman_image_unref (dest);
			return out;
		};
		for (int i = 0; i < count; ++i)
		{
			const uint32_t e = expected (pixels[i], coverage[i]);
			// A pixel counts one mismatch if any of the three paths differs. Run is compared
			// against the expectation for its single coverage.
			mismatches += blended[i] != e || one[i] != e || run[i] != expected (pixels[i], runCoverage);
		}
	}
	EXPECT_EQ (mismatches, 0);
}
