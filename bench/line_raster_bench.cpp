// The cost of one translucent antialiased line as the cairo draw context draws it (its own
// rasteriser) against cairo stroking the same line, for the widths the output waveform uses.
// Run by hand:
//   ./build/bench/line_raster_bench
#include "vstgui/vstgui.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

using namespace VSTGUI;

constexpr int kWidth = 480;
constexpr int kHeight = 360;

// A fan of 64 lines 120 points long through the surface's centre, every direction once, ends off
// pixel centres.
std::vector<std::pair<CPoint, CPoint>> fan() {
    std::vector<std::pair<CPoint, CPoint>> lines;
    for (int i = 0; i < 64; ++i) {
        const double a = 2.0 * M_PI * (i + 0.37) / 64.0;
        const CPoint centre(120.3, 90.6);
        lines.emplace_back(centre, CPoint(centre.x + 60.0 * std::cos(a), centre.y + 60.0 * std::sin(a)));
    }
    return lines;
}

// range(0): line width in tenths of a point; range(1): zoom in %; range(2): 1 through the draw
// context, 0 through cairo_stroke.
void strokeLines(benchmark::State& state) {
    const double width = static_cast<double>(state.range(0)) / 10.0;
    const double zoom = static_cast<double>(state.range(1)) / 100.0;
    const bool throughContext = state.range(2) != 0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    const auto lines = fan();
    const CColor colour(143, 73, 255, 125);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        if (throughContext) {
            CairoDrawContext context(cr, CRect(0, 0, kWidth / zoom, kHeight / zoom), zoom);
            context.setLineWidth(width);
            context.setFrameColor(colour);
            for (const auto& l : lines)
                context.drawLine(l.first, l.second);
        } else {
            cairo_scale(cr, zoom, zoom);
            cairo_set_line_width(cr, width);
            cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                                  colour.alpha / 255.0);
            for (const auto& l : lines) {
                cairo_move_to(cr, l.first.x, l.first.y);
                cairo_line_to(cr, l.second.x, l.second.y);
                cairo_stroke(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
    cairo_surface_destroy(surface);
}
BENCHMARK(strokeLines)
    ->ArgNames({"width_x10", "zoom_pct", "context"})
    ->ArgsProduct({{24, 70, 140}, {100, 200}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
