// CPU cost of the open editor, measured through the bundle as a Linux host runs it, at zoom 0.65, 1
// and 2, for one editor and for several open at once in one host on one X server; the X server's CPU
// is shown apart. The host calls process in real time all along, as hosts do also while the
// transport is stopped, and the rows follow one session:
//
//   idle fresh  the editors just opened, the transport stopped, nothing played yet
//   playing     the default pattern (120 BPM, sequencer on)
//   idle tail   the transport stopped after the pattern played a few seconds, its tail decaying on
//               (the default sound's never reaches 0) but no longer to be seen: the first 20 s of it
//               are run faster than real time, then the measured window follows in real time
//   hidden      the pattern playing again with the host's windows unmapped (a host that closes the
//               plug-in's window by hiding it, the editor still attached)
//
//   ./build/bench/editor_bench [--bundle DIR]... [--seconds S] [--zoom Z]... [--instances N]...
//
// Each --bundle (default: this build's) is measured by the same harness, so an older build's bundle
// and this one compare in one run. Every editor count and zoom runs in a child process of its own
// with an Xvfb of its own; only the time after the editors are open and each state has settled is
// measured (S seconds each, default 1). The rows of zoom "-" are the same host with no editor open
// (the engine). On the host's thread the plug-in's process calls and the callbacks of its loop
// (the editor's timers and window events: all the editor's work) are timed apart: "engine" is the
// CPU inside the former, "editor" inside the latter, "process" the whole process's (the host's loop
// included), and "editor+X" adds the X server's. Figures are % of one core. "paints/s" counts the
// pictures the editors send to their windows, "calls/s" the loop's callbacks (each a wake-up of the
// host's loop, unless they fall together); "allocs" and "faults" are the process's memory
// allocations (malloc, calloc, realloc) and minor page faults per paint, beyond the engine's in the
// same state.

#include "grundmoor/testhost/EditorSession.h"
#include "grundmoor/testhost/UploadCounter.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace grundmoor::testhost;
using Clock = PlugFrameRunLoop::Clock;

// Every allocation of the process, the loaded bundle's and cairo's included (the executable exports
// these, so the modules it loads bind to them), counted and handed on to the C library. Not in a
// sanitizer build, whose own allocator takes these names.
namespace {
std::atomic<unsigned long long> allocations{0};
}
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif

namespace {

constexpr Steinberg::Vst::ParamID kSequencerEnabled = 440;
constexpr double kSettleSeconds = 0.5;        // after open, and after the transport starts, before measuring
constexpr double kPlayBeforeTailSeconds = 3.0; // the pattern plays at least this long before the tail row
// How long after the last kick the tail row starts: by then the default sound's tail (about 1e-5 at
// 15 s) draws less than 1/64 pixel at the autoscale's cap, even at zoom 2.
constexpr double kTailFastForwardSeconds = 20.0;
// Real time before the tail row's window: longer than the waveform's 1 s, so that the points the
// fast-forward skipped are all gone from it.
constexpr double kTailSettleSeconds = 1.5;

// The states measured, in the order a session goes through them; the name of each in the child's
// report and in the table.
enum class State { kIdleFresh, kPlaying, kIdleTail, kHidden };
constexpr State kStates[] = {State::kIdleFresh, State::kPlaying, State::kIdleTail, State::kHidden};
const char* nameOf(State s) {
    switch (s) {
    case State::kIdleFresh: return "idle fresh";
    case State::kPlaying: return "playing";
    case State::kIdleTail: return "idle tail";
    case State::kHidden: return "hidden";
    }
    return "";
}
const char* keyOf(State s) {
    switch (s) {
    case State::kIdleFresh: return "fresh";
    case State::kPlaying: return "play";
    case State::kIdleTail: return "tail";
    case State::kHidden: return "hidden";
    }
    return "";
}
// The engine's state that a row's editor figure is taken apart from.
State engineStateOf(State s) { return s == State::kHidden ? State::kPlaying : s; }

struct Options {
    std::vector<std::filesystem::path> bundles;
    double seconds = 1.0;
    std::vector<double> zooms = {0.65, 1.0, 2.0};
    std::vector<int> instances = {1, 4};
};

// One measured window: CPU seconds of this process and of the X server, over wall seconds; the
// paints, allocations and minor page faults of this process in it.
struct CpuWindow {
    double process = 0.0;
    double server = 0.0;
    double wall = 0.0;
    double inProcess = 0.0; // CPU seconds spent inside the plug-in's process calls
    double inCallbacks = 0.0; // and inside the callbacks of the host's loop: the editor's timers and events
    double callbacks = 0.0;
    double paints = 0.0;
    double allocations = 0.0;
    double faults = 0.0;
    double processPercent() const { return wall > 0 ? 100.0 * process / wall : 0.0; }
    double enginePercent() const { return wall > 0 ? 100.0 * inProcess / wall : 0.0; }
    double editorPercent() const { return wall > 0 ? 100.0 * inCallbacks / wall : 0.0; }
    double serverPercent() const { return wall > 0 ? 100.0 * server / wall : 0.0; }
};

double minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the host's loops have handed to the editors so far: the CPU time of their callbacks and how
// many there were.
struct LoopTally {
    double cpu = 0.0;
    uint64_t callbacks = 0;
} loopTally;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User + system time of another process, all its threads (fields 14 and 15 of /proc/<pid>/stat).
double otherProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n >= 14) ticks += std::strtoull(field.c_str(), nullptr, 10);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Meter {
public:
    explicit Meter(pid_t server) : serverPid(server) {}
    // The blocks of every session, the CPU time they take counted apart (the host's audio work, on
    // the same thread here).
    void processBlocks(std::vector<std::unique_ptr<EditorSession>>& sessions, int32_t samples) {
        const double before = threadCpuSeconds();
        for (auto& s : sessions) s->host().processBlock(samples);
        inProcess += threadCpuSeconds() - before;
    }
    void start() {
        wallStart = Clock::now();
        processStart = processCpuSeconds();
        serverStart = otherProcessCpuSeconds(serverPid);
        inProcess = 0.0;
        callbackCpuStart = loopTally.cpu;
        callbacksStart = static_cast<double>(loopTally.callbacks);
        paintsStart = static_cast<double>(UploadCounter::total());
        allocationsStart = static_cast<double>(allocations.load());
        faultsStart = minorFaults();
    }
    CpuWindow stop() const {
        CpuWindow w;
        w.wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        w.process = processCpuSeconds() - processStart;
        w.server = otherProcessCpuSeconds(serverPid) - serverStart;
        w.inProcess = inProcess;
        w.inCallbacks = loopTally.cpu - callbackCpuStart;
        w.callbacks = static_cast<double>(loopTally.callbacks) - callbacksStart;
        w.paints = static_cast<double>(UploadCounter::total()) - paintsStart;
        w.allocations = static_cast<double>(allocations.load()) - allocationsStart;
        w.faults = minorFaults() - faultsStart;
        return w;
    }

private:
    pid_t serverPid;
    Clock::time_point wallStart;
    double processStart = 0.0;
    double serverStart = 0.0;
    double paintsStart = 0.0;
    double inProcess = 0.0;
    double callbackCpuStart = 0.0;
    double callbacksStart = 0.0;
    double allocationsStart = 0.0;
    double faultsStart = 0.0;
};

using Sessions = std::vector<std::unique_ptr<EditorSession>>;

// Lets every session's loop handle what is due now; tallies what its callbacks (the editor's timers
// and window events: all the editor's work) cost, the loop's own work left out.
void handleDue(Sessions& sessions) {
    for (auto& s : sessions) s->runLoop().pumpFor(Clock::duration::zero());
    LoopTally now;
    for (auto& s : sessions) {
        const auto& t = s->runLoop().totals();
        now.cpu += t.callbackCpuSeconds;
        now.callbacks += t.timerCallbacks + t.fdCallbacks;
    }
    loopTally = now;
}

// Runs every session's loop until `until`, on this one thread as a host's main thread does: waits
// for the earliest timer or a readable fd of any of them, then lets each handle what is due.
void pumpAll(Sessions& sessions, Clock::time_point until) {
    std::vector<pollfd> fds;
    do {
        auto next = until;
        fds.clear();
        for (auto& s : sessions) {
            auto& loop = s->runLoop();
            next = std::min(next, loop.nextTimerDue());
            for (int fd : loop.eventHandlerFds()) fds.push_back({fd, POLLIN, 0});
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
        poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, 1000)));
        handleDue(sessions);
    } while (Clock::now() < until);
}

Clock::time_point after(Clock::time_point t, double seconds) {
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Runs every session's host in real time for settle + seconds, the transport playing the default
// pattern or stopped (a host goes on calling process then), the editors' loops running between the
// blocks; measures the last `seconds` (nothing when 0).
CpuWindow run(Sessions& sessions, Meter& meter, bool playing, double settleSeconds, double seconds) {
    for (auto& s : sessions) {
        auto& host = s->host();
        host.transport().tempo = 120.0;
        host.transport().playing = playing;
    }
    const double rate = sessions.front()->host().sampleRate();
    const int32_t block = sessions.front()->host().maxBlockSize();
    const auto settle = static_cast<int64_t>(std::llround(settleSeconds * rate));
    const auto total = settle + static_cast<int64_t>(std::llround(seconds * rate));
    const auto start = Clock::now();
    bool measuring = false;
    for (int64_t done = 0; done < total;) {
        if (!measuring && done >= settle) {
            meter.start();
            measuring = true;
        }
        const auto n = static_cast<int32_t>(std::min<int64_t>(block, total - done));
        meter.processBlocks(sessions, n);
        done += n;
        pumpAll(sessions, after(start, static_cast<double>(done) / rate));
    }
    return measuring ? meter.stop() : CpuWindow{};
}

// Runs every session's host with the transport stopped for `seconds` of audio as fast as it goes,
// the editors' loops handling what is due between the blocks.
void fastForward(Sessions& sessions, double seconds) {
    for (auto& s : sessions) s->host().transport().playing = false;
    const double rate = sessions.front()->host().sampleRate();
    const int32_t block = sessions.front()->host().maxBlockSize();
    const auto total = static_cast<int64_t>(std::llround(seconds * rate));
    for (int64_t done = 0; done < total;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(block, total - done));
        for (auto& s : sessions) s->host().processBlock(n);
        done += n;
        handleDue(sessions);
    }
}

void report(FILE* out, State state, const CpuWindow& w) {
    std::fprintf(out, "%s %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", keyOf(state), w.process, w.server,
                 w.wall, w.inProcess, w.inCallbacks, w.callbacks, w.paints, w.allocations, w.faults);
}

// One child's work: `count` hosts of the bundle on one Xvfb, their editors open at `zoom` (none:
// no editor at all), through the states in order; prints one window per state as a line to `out`
// (no "hidden" without editors).
int measureInChild(const std::filesystem::path& bundle, int count, std::optional<double> zoom, double seconds,
                   FILE* out) {
    const auto base = EditorLayout::fromFile(EditorLayout::descriptionOfBundle(bundle)).templateRect();
    const double z = zoom.value_or(1.0);
    const int width = base ? static_cast<int>(std::ceil(base->width * z)) : 1600;
    const int height = base ? static_cast<int>(std::ceil(base->height * z)) : 1000;
    // The windows side by side, two to a row, all of them in sight as a user would keep them.
    const int columns = std::min(count, 2);
    const int rows = (count + 1) / 2;
    VirtualDisplay::Options d;
    d.width = std::max(640, columns * width + 8);
    d.height = std::max(480, rows * height + 8);
    VirtualDisplay display(d);
    ScopedEnvironmentVariable displayVariable("DISPLAY", display.name());
    Meter meter(display.serverProcess());

    Sessions sessions;
    for (int i = 0; i < count; ++i) {
        EditorSession::Options o;
        o.bundle = bundle;
        o.display = EditorSession::DisplayMode::kExisting;
        sessions.push_back(std::make_unique<EditorSession>(o));
    }
    if (zoom) {
        char line[64];
        std::snprintf(line, sizeof(line), "%.17g\n", *zoom);
        // Each session has a data folder of its own; the editors read the last one made.
        for (auto& s : sessions) s->writeEditorSizeFile(line);
        for (int i = 0; i < count; ++i) {
            auto& s = *sessions[static_cast<size_t>(i)];
            s.open();
            XMoveWindow(display.display(), s.viewHost().window().id(), (i % 2) * width, (i / 2) * height);
            XSync(display.display(), False);
        }
    }
    // The sequencer on from the start: the fresh editor shows it before its window is measured.
    for (auto& s : sessions)
        if (s->host().controller()->getParamNormalized(kSequencerEnabled) < 0.5)
            s->host().setParameter(kSequencerEnabled, 1.0);
    report(out, State::kIdleFresh, run(sessions, meter, false, kSettleSeconds, seconds));
    report(out, State::kPlaying, run(sessions, meter, true, kSettleSeconds, seconds));
    run(sessions, meter, true, std::max(0.0, kPlayBeforeTailSeconds - kSettleSeconds - seconds), 0.0);
    fastForward(sessions, kTailFastForwardSeconds);
    report(out, State::kIdleTail, run(sessions, meter, false, kTailSettleSeconds, seconds));
    if (zoom) {
        // Closed in the host by hiding: the top-levels unmapped, the editors neither removed nor told.
        for (auto& s : sessions) XUnmapWindow(display.display(), s->viewHost().window().id());
        XSync(display.display(), False);
        report(out, State::kHidden, run(sessions, meter, true, kSettleSeconds, seconds));
    }
    std::fflush(out);
    // Torn down in reverse, so that each session puts back the environment the one before it saw.
    while (!sessions.empty()) sessions.pop_back();
    return 0;
}

struct Measured {
    bool ok = false;
    std::map<State, CpuWindow> windows;
    CpuWindow of(State s) const {
        const auto it = windows.find(s);
        return it == windows.end() ? CpuWindow{} : it->second;
    }
};

Measured measure(const std::filesystem::path& bundle, int count, std::optional<double> zoom, double seconds) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        int status = 1;
        try {
            status = measureInChild(bundle, count, zoom, seconds, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "editor_bench: %s\n", e.what());
        }
        std::fclose(out);
        _exit(status);
    }
    close(fds[1]);
    Measured m;
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream lines(text);
    std::string kind;
    CpuWindow w;
    while (lines >> kind >> w.process >> w.server >> w.wall >> w.inProcess >> w.inCallbacks >> w.callbacks >> w.paints >>
           w.allocations >> w.faults)
        for (State s : kStates)
            if (kind == keyOf(s)) m.windows[s] = w;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && m.of(State::kIdleTail).wall > 0 &&
           (!zoom || m.of(State::kHidden).wall > 0);
    return m;
}

void usage(FILE* to) {
    std::fprintf(to, "Usage: editor_bench [--bundle DIR]... [--seconds S] [--zoom Z]... [--instances N]...\n"
                     "  --bundle DIR     a .vst3 bundle to measure (repeatable; default this build's)\n"
                     "  --seconds S      length of each measured window (default 1)\n"
                     "  --zoom Z         editor zoom (repeatable; default 0.65, 1 and 2)\n"
                     "  --instances N    editors open at once (repeatable; default 1 and 4)\n");
}

bool parse(int argc, char** argv, Options& o) {
    std::vector<double> zooms;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        const bool number = end && *end == '\0' && std::isfinite(x);
        if (arg == "--bundle")
            o.bundles.emplace_back(v);
        else if (arg == "--seconds" && number && x > 0 && x <= 600)
            o.seconds = x;
        else if (arg == "--zoom" && number && x > 0)
            zooms.push_back(x);
        else if (arg == "--instances" && number && x >= 1 && x <= 16 && x == std::floor(x))
            counts.push_back(static_cast<int>(x));
        else
            return false;
    }
    if (!zooms.empty()) o.zooms = zooms;
    if (!counts.empty()) o.instances = counts;
#ifdef GRUNDMOOR_DEFAULT_BUNDLE
    if (o.bundles.empty()) o.bundles.emplace_back(GRUNDMOOR_DEFAULT_BUNDLE);
#endif
    return !o.bundles.empty();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }
    if (!EditorSession::virtualDisplayAvailable()) {
        std::fprintf(stderr, "editor_bench: Xvfb is not installed\n");
        return 77; // nothing to measure here: the smoke test skips, as the other Xvfb tests do
    }
    std::printf("CPU in %% of one core over %.3g s windows, after the editors are open and each state has settled.\n"
                "engine: inside the plug-in's process calls; editor: inside the callbacks of the host's loop (timers\n"
                "and window events); process: all of it, the host's loop included. Zoom \"-\": no editor open.\n",
                o.seconds);
    for (size_t b = 0; b < o.bundles.size(); ++b)
        std::printf("  [%c] %s\n", static_cast<char>('A' + b), o.bundles[b].c_str());
    std::printf("%-10s %5s %7s %4s %8s %7s %7s %8s %9s %8s %7s %7s %7s\n", "state", "zoom", "editors", "", "process",
                "engine", "editor", "X server", "editor+X", "paints/s", "calls/s", "allocs", "faults");

    bool ok = true;
    for (int count : o.instances) {
        // The engine alone, with no editor open: what each state costs the process without an editor.
        std::vector<Measured> engine;
        for (const auto& bundle : o.bundles) {
            engine.push_back(measure(bundle, count, std::nullopt, o.seconds));
            ok = ok && engine.back().ok;
        }
        for (State state : {State::kIdleFresh, State::kPlaying, State::kIdleTail})
            for (size_t b = 0; b < o.bundles.size(); ++b) {
                const CpuWindow w = engine[b].of(state);
                std::printf("%-10s %5s %7d [%c] %8.2f %7.2f %7s %8.2f %9s%s\n", nameOf(state), "-", count,
                            static_cast<char>('A' + b), w.processPercent(), w.enginePercent(), "", w.serverPercent(),
                            "", engine[b].ok ? "" : "  (failed)");
            }
        for (double zoom : o.zooms) {
            std::vector<Measured> results;
            for (const auto& bundle : o.bundles) {
                results.push_back(measure(bundle, count, zoom, o.seconds));
                ok = ok && results.back().ok;
            }
            for (State state : kStates)
                for (size_t b = 0; b < o.bundles.size(); ++b) {
                    const Measured& m = results[b];
                    const CpuWindow w = m.of(state);
                    const CpuWindow e = engine[b].of(engineStateOf(state));
                    // Per paint, beyond what the engine alone does in as long a time.
                    auto perPaint = [&](double mine, double engines) {
                        const double beyond = mine - (e.wall > 0 ? engines * w.wall / e.wall : 0.0);
                        return w.paints > 0 ? beyond / w.paints : 0.0;
                    };
                    const double perSecond = w.wall > 0 ? 1.0 / w.wall : 0.0;
                    std::printf("%-10s %5.3g %7d [%c] %8.2f %7.2f %7.2f %8.2f %9.2f %8.1f %7.1f %7.0f %7.1f%s\n",
                                nameOf(state), zoom, count, static_cast<char>('A' + b), w.processPercent(),
                                w.enginePercent(), w.editorPercent(), w.serverPercent(),
                                w.editorPercent() + w.serverPercent(), w.paints * perSecond, w.callbacks * perSecond,
                                perPaint(w.allocations, e.allocations), perPaint(w.faults, e.faults),
                                m.ok ? "" : "  (failed)");
                }
        }
    }
    return ok ? 0 : 1;
}
