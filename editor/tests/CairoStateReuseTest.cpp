// The cairo context keeps cairo's clip, matrix and antialiasing from one primitive to the next while
// they stay the same, and draws lines into the pixels itself. The pictures must be those of drawing
// every primitive from the caller's cairo state on a context of its own: each recorded call is drawn
// again that way and the two pictures are compared pixel by pixel, for views and for a mix of
// primitives that change other cairo state. Against lines stroked by cairo itself the pictures stay
// within the lines' tolerance: no channel more than 16 levels apart, at most 1 % of the drawn pixels
// more than 2.
#include "views/MetalKnob.h"
#include "views/OutputWaveformView.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace TarnwellPlugin {
namespace {

using namespace VSTGUI;
using Op = RecordingDrawContext::Op;
using Call = RecordingDrawContext::Call;

// How a recorded line is drawn again: by the context, or stroked by cairo.
enum class Lines { Context, Cairo };

// Draws one recorded call in the state it was recorded in, on a context made for that call alone.
class SingleCallContext : public CairoDrawContext {
public:
    SingleCallContext(cairo_t* cr, const CRect& surface, double scale, const Call& call, Lines lines)
        : CairoDrawContext(cr, surface, scale) {
        state = call.state;
        switch (call.op) {
            case Op::Line:
                if (lines == Lines::Cairo)
                    strokeWithCairo(getCairo(), call);
                else
                    implDrawLine(call.p1, call.p2);
                break;
            case Op::Polygon: implDrawPolygon(call.points, call.style); break;
            case Op::Rect: implDrawRect(call.rect, call.style); break;
            case Op::Arc: implDrawArc(call.rect, call.startAngle, call.endAngle, call.style); break;
            case Op::Ellipse: implDrawEllipse(call.rect, call.style); break;
            case Op::Bitmap: implDrawBitmap(call.bitmap, call.rect, call.bitmapOffset, call.alpha); break;
            case Op::Gradient: implFillLinearGradient(call.rect, call.color1, call.color2); break;
            case Op::Clear: implClearRect(call.rect); break;
            case Op::String: implDrawString(call.text, call.rect, call.align, true); break;
            case Op::StringAt: implDrawStringAt(call.text, call.p1, true); break;
            case Op::Path: implDrawPath(pathOf(call), call.pathMode); break;
            case Op::PathGradient:
                implFillPathGradient(pathOf(call), call.color1, call.color2, call.p1, call.p2,
                                     call.pathMode == kPathFilledEvenOdd);
                break;
        }
    }

private:
    // A line as cairo strokes it, from the caller's cairo state.
    static void strokeWithCairo(cairo_t* cr, const Call& call) {
        const State& s = call.state;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, s.clipRect.left, s.clipRect.top, std::max(0., s.clipRect.getWidth()),
                        std::max(0., s.clipRect.getHeight()));
        cairo_clip(cr);
        cairo_matrix_t m;
        cairo_matrix_init(&m, s.transform.m11, 0., 0., s.transform.m22, s.transform.dx, s.transform.dy);
        cairo_set_matrix(cr, &m);
        cairo_set_antialias(cr, (s.drawMode & kAntiAliasing) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_move_to(cr, call.p1.x, call.p1.y);
        cairo_line_to(cr, call.p2.x, call.p2.y);
        const CColor& c = s.frameColor;
        cairo_set_source_rgba(cr, c.red / 255., c.green / 255., c.blue / 255., (c.alpha / 255.) * s.globalAlpha);
        cairo_set_line_width(cr, s.lineWidth);
        const CLineStyle& ls = s.lineStyle;
        cairo_set_line_cap(cr, ls.getLineCap() == CLineStyle::kLineCapRound    ? CAIRO_LINE_CAP_ROUND
                               : ls.getLineCap() == CLineStyle::kLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                               : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, ls.getLineJoin() == CLineStyle::kLineJoinRound    ? CAIRO_LINE_JOIN_ROUND
                                : ls.getLineJoin() == CLineStyle::kLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                                 : CAIRO_LINE_JOIN_MITER);
        std::vector<double> dashes;
        bool anyPositive = false;
        for (double d : ls.getDashLengths()) {
            dashes.push_back(d * std::max(s.lineWidth, 0.001));
            anyPositive = anyPositive || d > 0.;
        }
        if (anyPositive)
            cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), ls.getDashPhase());
        cairo_stroke(cr);
        cairo_restore(cr);
    }

    static CGraphicsPath pathOf(const Call& call) {
        CGraphicsPath path;
        for (const auto& e : call.path) {
            switch (e.type) {
                case CGraphicsPath::Element::MoveTo: path.beginSubpath(e.point); break;
                case CGraphicsPath::Element::LineTo: path.addLine(e.point); break;
                case CGraphicsPath::Element::Rect: path.addRect(e.rect); break;
                case CGraphicsPath::Element::Ellipse: path.addEllipse(e.rect); break;
                case CGraphicsPath::Element::Arc: path.addArc(e.rect, e.startAngle, e.endAngle, e.clockwise); break;
                case CGraphicsPath::Element::Close: path.closeSubpath(); break;
            }
        }
        return path;
    }
};

constexpr double kSurfaceWidth = 420, kSurfaceHeight = 260;

// What the drawing goes onto.
enum class Target {
    Background, // a gradient that shows every partly covered pixel (the editor's window is opaque)
    Clear,      // a new, transparent image, as an off-screen rendering starts from
};

cairo_surface_t* targetSurface(double zoom, Target target) {
    const int w = static_cast<int>(std::ceil(kSurfaceWidth * zoom));
    const int h = static_cast<int>(std::ceil(kSurfaceHeight * zoom));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (target == Target::Clear) return s;
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.1, 0.5, 0.2, 1.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.7, 0.1, 0.4, 0.6);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    return s;
}

// How two pictures differ, channel by channel and pixel by pixel, over the pixels either of them
// changed from the untouched picture.
struct Difference {
    std::array<long, 7> channels{}; // |difference| 0, 1, 2, 3-4, 5-8, 9-16, over 16
    int largest = 0;
    int pixelsDrawn = 0;
    int pixelsDiffering = 0;
    int pixelsOverTwo = 0;

    bool withinLineTolerance() const { return largest <= 16 && pixelsOverTwo * 100 <= pixelsDrawn; }
    void add(const Difference& o) {
        for (size_t i = 0; i < channels.size(); ++i) channels[i] += o.channels[i];
        largest = std::max(largest, o.largest);
        pixelsDrawn += o.pixelsDrawn;
        pixelsDiffering += o.pixelsDiffering;
        pixelsOverTwo += o.pixelsOverTwo;
    }
    std::string describe() const {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "%d pixels drawn, %d differ, %d by more than 2, largest %d; channels by difference "
                      "0/1/2/3-4/5-8/9-16/>16: %ld/%ld/%ld/%ld/%ld/%ld/%ld",
                      pixelsDrawn, pixelsDiffering, pixelsOverTwo, largest, channels[0], channels[1], channels[2],
                      channels[3], channels[4], channels[5], channels[6]);
        return text;
    }
};

Difference compare(cairo_surface_t* a, cairo_surface_t* b, cairo_surface_t* untouched) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    cairo_surface_flush(untouched);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    const unsigned char* pu = cairo_image_surface_get_data(untouched);
    Difference d;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int at = y * stride + 4 * x;
            if (std::memcmp(pa + at, pu + at, 4) == 0 && std::memcmp(pb + at, pu + at, 4) == 0) continue;
            ++d.pixelsDrawn;
            int largest = 0;
            for (int k = 0; k < 4; ++k) {
                const int diff = std::abs(pa[at + k] - pb[at + k]);
                largest = std::max(largest, diff);
                ++d.channels[diff == 0 ? 0 : diff == 1 ? 1 : diff == 2 ? 2 : diff <= 4 ? 3 : diff <= 8 ? 4 : diff <= 16 ? 5 : 6];
            }
            d.largest = std::max(d.largest, largest);
            d.pixelsDiffering += largest > 0;
            d.pixelsOverTwo += largest > 2;
        }
    return d;
}

// What a view or a test draws, given the context it draws on.
using Drawing = std::function<void(CDrawContext&)>;

// The drawing with a clip and a translation set as a container sets them for its child.
void drawCut(CDrawContext& context, const CRect& clip, const Drawing& drawing) {
    CDrawContext::Transform offset(context, CGraphicsTransform().translate(6, 4));
    context.setClipRect(clip);
    drawing(context);
}

struct Comparison {
    Difference fromSingleCalls;  // each call on a context of its own
    Difference fromCairoLines;   // the same, with lines stroked by cairo
    std::string note;
};

// The drawing through one cairo context against its calls each drawn alone; also notes whether the
// drawing painted something inside the clip.
Comparison compareWithSingleCalls(double zoom, const CRect& clip, const Drawing& drawing,
                                  Target target = Target::Background) {
    const CRect surface(0, 0, kSurfaceWidth, kSurfaceHeight);
    cairo_surface_t* shared = targetSurface(zoom, target);
    cairo_surface_t* untouched = targetSurface(zoom, target);
    {
        cairo_t* cr = cairo_create(shared);
        {
            CairoDrawContext context(cr, surface, zoom);
            drawCut(context, clip, drawing);
        }
        cairo_destroy(cr);
    }
    RecordingDrawContext recording(surface, zoom);
    drawCut(recording, clip, drawing);
    Comparison result;
    for (Lines lines : {Lines::Context, Lines::Cairo}) {
        cairo_surface_t* single = targetSurface(zoom, target);
        cairo_t* cr = cairo_create(single);
        for (const Call& call : recording.getCalls()) SingleCallContext(cr, surface, zoom, call, lines);
        cairo_destroy(cr);
        (lines == Lines::Context ? result.fromSingleCalls : result.fromCairoLines) = compare(shared, single, untouched);
        cairo_surface_destroy(single);
    }
    const int drawn = result.fromSingleCalls.pixelsDrawn;
    result.note = std::to_string(recording.getCalls().size()) + " calls, " + std::to_string(drawn) + " pixels drawn";
    if (drawn == 0) result.note += " (nothing drawn: the comparison shows nothing)";
    cairo_surface_destroy(shared);
    cairo_surface_destroy(untouched);
    return result;
}

// Clips in the drawing's coordinates: all of it, a band cutting the views through at fractional
// device positions, and a corner.
const CRect kClips[] = {
    CRect(-10, -10, 500, 300),
    CRect(73.3, 21.7, 251.45, 163.9),
    CRect(0, 0, 120.5, 90.25),
};
constexpr double kZooms[] = {0.65, 1.0, 2.0, 1.37};

// Identical to each call drawn alone, and within the lines' tolerance of cairo's lines.
void expectSameAsSingleCalls(const char* name, const Drawing& drawing, Target target = Target::Background) {
    Difference total;
    for (double zoom : kZooms)
        for (const CRect& clip : kClips) {
            const Comparison c = compareWithSingleCalls(zoom, clip, drawing, target);
            const std::string where = std::string(name) + ", zoom " + std::to_string(zoom) + ", clip " +
                                      std::to_string(clip.left) + "," + std::to_string(clip.top) + " - " +
                                      std::to_string(clip.right) + "," + std::to_string(clip.bottom) + ": " + c.note;
            EXPECT_GT(c.fromSingleCalls.pixelsDrawn, 0) << where;
            EXPECT_EQ(c.fromSingleCalls.pixelsDiffering, 0) << where << "; " << c.fromSingleCalls.describe();
            EXPECT_TRUE(c.fromCairoLines.withinLineTolerance())
                << where << "; against cairo's lines: " << c.fromCairoLines.describe();
            total.add(c.fromCairoLines);
        }
    std::printf("%s against cairo's lines: %s\n", name, total.describe().c_str());
}

// A signal like the kicks the editor captures: decaying bursts, loud enough to clip.
void captureKicks(OutputWaveformView& view, double loudness) {
    for (int i = 0; i < 8192; ++i) {
        const double t = (i % 240) / 240.0;
        view.ring[view.writePosition] = static_cast<float>(loudness * std::sin(90.0 * t * (1.0 - 0.5 * t)) *
                                                           std::exp(-5.0 * t));
        view.writePosition = (view.writePosition + 1) % OutputWaveformView::kRingSize;
        view.sampleCount = std::min<uint64_t>(view.sampleCount + 1, OutputWaveformView::kRingSize);
    }
    view.hasData = true;
}

TEST(CairoStateReuse, TheOutputWaveformIsDrawnAsWithEachCallOnAContextOfItsOwn) {
    struct Case {
        const char* name;
        std::function<void(OutputWaveformView&)> setUp;
    };
    const Case cases[] = {
        {"placeholder kick", [](OutputWaveformView&) {}},
        {"captured kicks, auto scale", [](OutputWaveformView& v) { captureKicks(v, 0.4); }},
        {"captured kicks, clipping, 4 s",
         [](OutputWaveformView& v) {
             captureKicks(v, 1.6);
             v.autoScale = false;
             v.windowSeconds = 4;
         }},
        {"waiting for a kick", [](OutputWaveformView& v) { v.clearCapture(); }},
    };
    for (const Case& c : cases) {
        auto view = makeOwned<OutputWaveformView>();
        view->setViewSize(CRect(3.5, 10, 403.5, 240));
        c.setUp(*view);
        expectSameAsSingleCalls(c.name, [&](CDrawContext& context) { view->draw(&context); });
    }
}

TEST(CairoStateReuse, KnobArcsAreDrawnAsWithEachCallOnAContextOfItsOwn) {
    for (const float value : {0.0f, 0.37f, 1.0f}) {
        auto knob = owned(new MetalKnob(nullptr));
        knob->setViewSize(CRect(60.25, 40, 180.25, 190));
        knob->setCoronaColor(CColor(230, 120, 30, 200));
        knob->setValue(value);
        expectSameAsSingleCalls("knob", [&](CDrawContext& context) { knob->draw(&context); });
    }
}

// Lines of every kind the views draw and more: any direction (axis-aligned too), widths from a
// hairline to wide, every cap, dashes, colours from nearly transparent to opaque (cairo takes an
// alpha of 0xff00 / 0xffff or more as opaque: 255 and 255 at a global alpha of 0.999 are, 254 is
// not), many overlapping, some reaching out of the surface.
Drawing randomLines(unsigned seed) {
    return [seed](CDrawContext& c) {
        std::mt19937 random(seed);
        auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const uint8_t alphas[] = {1, 18, 42, 70, 128, 205, 245, 253, 254, 255};
        const CLineStyle::LineCap caps[] = {CLineStyle::kLineCapButt, CLineStyle::kLineCapRound,
                                            CLineStyle::kLineCapSquare};
        CPoint previous(uniform(-20, 440), uniform(-20, 280));
        for (int i = 0; i < 300; ++i) {
            CPoint next(uniform(-20, 440), uniform(-20, 280));
            if (pick(4) == 0) next.x = previous.x;
            if (pick(4) == 0) next.y = previous.y;
            if (pick(3) == 0) next = CPoint(previous.x + uniform(-15, 15), previous.y + uniform(-60, 60));
            c.setLineWidth(pick(5) == 0 ? uniform(0.05, 1.0) : uniform(1.0, 30.0));
            const uint8_t alpha = alphas[pick(static_cast<int>(std::size(alphas)))];
            c.setFrameColor(CColor(static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)),
                                   static_cast<uint8_t>(pick(256)), alpha));
            c.setGlobalAlpha(pick(6) == 0 ? 0.6f : pick(6) == 0 ? 0.999f : 1.0f);
            CLineStyle style(caps[pick(3)]);
            if (pick(8) == 0) style.setDashLengths({uniform(0.5, 3.0), uniform(0.5, 3.0)});
            c.setLineStyle(style);
            c.drawLine(previous, next);
            previous = next;
        }
    };
}

TEST(CairoStateReuse, RandomLinesAreDrawnAsCairoStrokesThem) {
    for (unsigned seed : {1u, 2u, 3u}) expectSameAsSingleCalls("random lines", randomLines(seed));
}

TEST(CairoStateReuse, LinesOnANewTransparentImageAreDrawnAsCairoStrokesThem) {
    expectSameAsSingleCalls("random lines, clear target", randomLines(4), Target::Clear);
    auto view = makeOwned<OutputWaveformView>();
    view->setViewSize(CRect(3.5, 10, 403.5, 240));
    captureKicks(*view, 0.7);
    expectSameAsSingleCalls("waveform, clear target", [&](CDrawContext& context) { view->draw(&context); },
                            Target::Clear);
}

// Primitives that change cairo state beyond the source and the pen (operator, fill rule, an extra
// clip, fonts), followed by ones that must not see it, with the clip, transform and antialiasing
// changing in between.
TEST(CairoStateReuse, PrimitivesThatChangeMoreStateLeaveNoneOfItToTheNext) {
    auto bitmap = makeOwned<CBitmap>(30.0, 20.0);
    {
        cairo_t* cr = cairo_create(bitmap->getSurface());
        cairo_set_source_rgba(cr, 0.9, 0.8, 0.1, 0.7);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    const auto star = [](CGraphicsPath& path, double cx, double cy, double r) {
        for (int k = 0; k < 5; ++k) {
            const double a = k * 4.0 * M_PI / 5.0;
            const CPoint p(cx + r * std::sin(a), cy - r * std::cos(a));
            if (k == 0)
                path.beginSubpath(p);
            else
                path.addLine(p);
        }
        path.closeSubpath();
    };
    const Drawing mixed = [&](CDrawContext& c) {
        c.setFillColor(CColor(20, 60, 200, 160));
        c.setFrameColor(CColor(250, 250, 250, 180));
        c.setLineWidth(3.3);
        auto evenOdd = owned(c.createGraphicsPath());
        star(*evenOdd, 80, 80, 60);
        c.drawGraphicsPath(evenOdd, CDrawContext::kPathFilledEvenOdd);
        // Same star, non-zero filled: the even-odd rule must not carry over.
        CDrawContext::PointList points;
        for (int k = 0; k < 5; ++k) {
            const double a = k * 4.0 * M_PI / 5.0;
            points.push_back(CPoint(200 + 60 * std::sin(a), 80 - 60 * std::cos(a)));
        }
        c.drawPolygon(points, kDrawFilledAndStroked);
        c.clearRect(CRect(30.5, 100.25, 90.5, 140.75));
        c.drawRect(CRect(40, 110, 140, 160), kDrawFilled); // the clear operator must not carry over
        c.drawBitmap(bitmap, CRect(150.5, 120.5, 180.5, 140.5));
        c.drawLine(CPoint(100, 130), CPoint(300, 150)); // nor the bitmap's clip
        c.setFont(kNormalFontSmall, 11, kBoldFace);
        c.setFontColor(CColor(255, 200, 100, 230));
        c.drawString("Label 0.5 s", CRect(200, 170, 320, 190), kCenterText, true);
        c.drawEllipse(CRect(210, 165, 300, 200), kDrawStroked);
        c.setDrawMode(kAliasing);
        c.drawArc(CRect(250, 20, 350, 120), 30, 300, kDrawStroked);
        c.setDrawMode(kAntiAliasing);
        c.setLineStyle(CLineStyle(CLineStyle::kLineCapRound, CLineStyle::kLineJoinRound, 0., CLineStyle::CoordVector{2, 1.5}));
        c.drawArc(CRect(260, 30, 340, 110), 10, 200, kDrawStroked);
        c.setLineStyle(kLineSolid);
        {
            CDrawContext::Transform moved(c, CGraphicsTransform().translate(12.5, -7.25));
            c.drawRect(CRect(300, 150, 380, 220), kDrawStroked);
            c.fillLinearGradient(CRect(320, 160, 360, 200), CColor(255, 0, 0, 128), CColor(0, 0, 255, 255));
        }
        c.setGlobalAlpha(0.5f);
        CRect previous;
        c.getClipRect(previous);
        c.setClipRect(CRect(100, 40, 160.5, 220.5));
        c.drawLine(CPoint(90, 30), CPoint(170, 230));
        c.setClipRect(previous);
        c.setGlobalAlpha(1.0f);
        auto ring = owned(c.createRoundRectGraphicsPath(CRect(20, 170, 150, 240), 12));
        c.fillLinearGradient(ring, CGradient(CColor(0, 255, 0, 200), CColor(255, 0, 255, 90)), CPoint(20, 170),
                             CPoint(150, 240));
        c.drawGraphicsPath(ring, CDrawContext::kPathStroked);
        c.drawLine(CPoint(10, 250), CPoint(400, 5));
    };
    expectSameAsSingleCalls("mixed primitives", mixed);
}

} // namespace
} // namespace TarnwellPlugin
