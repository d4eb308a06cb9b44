// The cost of one paint of the output waveform, the editor's most expensive view while sound
// plays (it is redrawn on every 33 ms tick), at the zooms the editor offers, with what that costs
// at 30 paints a second in % of one core. Run by hand:
//   ./build/bench/waveform_draw_bench
#include "views/OutputWaveformView.h"

#include "vstgui/vstgui.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace VSTGUI;
using TarnwellPlugin::OutputWaveformView;

// One second of the trace the capture holds while the default pattern plays: its 480 points a
// second alias the kick's long low cycles, so the curve swings over most of the view's height in
// every column (as in the editor's pictures after playing).
void fillKick(OutputWaveformView& view, double phase) {
    for (int i = 0; i < OutputWaveformView::kPointsPerSecond; ++i) {
        const double t = i / double(OutputWaveformView::kPointsPerSecond) + phase;
        const double envelope = 0.65 + 0.3 * std::cos(2.0 * M_PI * t / 0.5);
        const double v = envelope * std::sin(2.0 * M_PI * 61.3 * t);
        view.ring[view.writePosition] = static_cast<float>(v);
        view.writePosition = (view.writePosition + 1) % OutputWaveformView::kRingSize;
        view.sampleCount = std::min<uint64_t>(view.sampleCount + 1, OutputWaveformView::kRingSize);
    }
    view.hasData = true;
}

// Where the editor places the view, in a surface the size of the editor's top.
const CRect kViewRect(134, 5, 1610, 184);

// One paint at the zoom into the surface, a new second of trace first.
void paintOnce(OutputWaveformView& view, cairo_surface_t* surface, double zoom, double& phase) {
    fillKick(view, phase);
    phase += 16.0 / OutputWaveformView::kPointsPerSecond;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    cairo_t* cr = cairo_create(surface);
    {
        CairoDrawContext context(cr, CRect(0, 0, width / zoom, height / zoom), zoom);
        context.setClipRect(kViewRect);
        view.draw(&context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

cairo_surface_t* surfaceAt(double zoom) {
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(1700 * zoom)),
                                      static_cast<int>(std::ceil(200 * zoom)));
}

void drawWaveform(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    cairo_surface_t* surface = surfaceAt(zoom);
    auto* view = new OutputWaveformView();
    view->setViewSize(kViewRect);
    double phase = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        paintOnce(*view, surface, zoom, phase);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    // Time per paint x 30 paints a second x 100 %.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        state.counters["core_percent_at_30_per_s"] = 3000.0 * seconds / static_cast<double>(state.iterations());
    view->forget();
    cairo_surface_destroy(surface);
}
BENCHMARK(drawWaveform)->Arg(65)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // --paints N [ZOOM]: that many paints at each zoom (or at that one) and nothing timed, for
    // instruction counts (valgrind --tool=callgrind) and profiles.
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--paints") {
        const int paints = std::max(1, std::atoi(argv[2]));
        std::vector<double> zooms = {0.65, 1.0, 2.0};
        if (argc == 4) zooms = {std::clamp(std::atof(argv[3]), 0.1, 4.0)};
        for (const double zoom : zooms) {
            cairo_surface_t* surface = surfaceAt(zoom);
            auto* view = new OutputWaveformView();
            view->setViewSize(kViewRect);
            double phase = 0.0;
            for (int i = 0; i < paints; ++i) paintOnce(*view, surface, zoom, phase);
            view->forget();
            cairo_surface_destroy(surface);
        }
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // The labels fill process-wide caches of cairo and fontconfig: emptied at the end, so that a
    // sanitizer build's leak checker reports only real leaks.
    CairoDrawContext::releaseThreadCaches();
    FontMetrics::releaseCaches();
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
