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

namespace {

using namespace VSTGUI;
using TarnwellPlugin::OutputWaveformView;

// One second of two decaying low kicks, as the capture holds it while a pattern plays: the 480
// points a second alias the kick's cycles, so the curve swings across the view.
void fillKick(OutputWaveformView& view, double phase) {
    for (int i = 0; i < OutputWaveformView::kPointsPerSecond; ++i) {
        const double t = i / double(OutputWaveformView::kPointsPerSecond);
        const double beat = std::fmod(t + phase, 0.5);
        const double v = std::sin(2.0 * M_PI * (45.0 * beat + 80.0 * (1.0 - std::exp(-30.0 * beat)) / 30.0)) *
                         std::exp(-4.0 * beat);
        view.ring[view.writePosition] = static_cast<float>(0.9 * v);
        view.writePosition = (view.writePosition + 1) % OutputWaveformView::kRingSize;
        view.sampleCount = std::min<uint64_t>(view.sampleCount + 1, OutputWaveformView::kRingSize);
    }
    view.hasData = true;
}

void drawWaveform(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    // Where the editor places the view, in a surface the size of the editor's top.
    const CRect viewRect(134, 5, 1610, 184);
    const int width = static_cast<int>(std::ceil(1700 * zoom));
    const int height = static_cast<int>(std::ceil(200 * zoom));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto* view = new OutputWaveformView();
    view->setViewSize(viewRect);
    double phase = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fillKick(*view, phase);
        phase += 16.0 / OutputWaveformView::kPointsPerSecond;
        cairo_t* cr = cairo_create(surface);
        {
            CairoDrawContext context(cr, CRect(0, 0, width / zoom, height / zoom), zoom);
            context.setClipRect(viewRect);
            view->draw(&context);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The labels fill process-wide caches of cairo and fontconfig: emptied at the end, so that a
    // sanitizer build's leak checker reports only real leaks.
    CairoDrawContext::releaseThreadCaches();
    FontMetrics::releaseCaches();
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
