/*
 * Runs a plug-in's editor the way a Linux host would, for tests. The constructor sets up the
 * private data home, the X server, the window manager and DISPLAY, and only then loads the bundle.
 * Views go through createView, attach and release, and are embedded in the PlugViewHost's window.
 * Input is converted from editor points at the current zoom, and each gesture is followed by
 * settle. Audio is rendered on the calling thread, with the embedding's run loop pumped between
 * blocks.
 */
#include "grundmoor/testhost/EditorSession.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <system_error>

namespace grundmoor::testhost {

using namespace Steinberg;

namespace {

// The controller parameter that startPlaying switches on whenever its normalized value is below
// 0.5.
constexpr ParamID kSequencerEnabled = 440;
// The screen is sized so that the template fits at this zoom, with 8 pixels to spare.
constexpr double kLargestZoom = 2.0;
// X11 reports a second press within this time as a double click.
constexpr int kDoubleClickMilliseconds = 300;

} // namespace

// The display and DISPLAY are set up before TestHost loads the bundle, so a plug-in that connects
// through DISPLAY reaches this server.
EditorSession::EditorSession (Options o)
: options (std::move (o)), dataFolder ("grundmoor-editor"), xdgDataHome ("XDG_DATA_HOME", dataFolder.path ().string ())
{
	if (options.display != DisplayMode::kNone)
	{
		VirtualDisplay::Options d;
		d.useExisting = options.display == DisplayMode::kExisting;
		d.width = options.screenWidth;
		d.height = options.screenHeight;
		// Worked example: an 800x600 template gives 1608x1208. A 200x150 template gives 408x308,
		// which the minimums raise to 640x480. With no description file or template rect, the
		// screen stays 3840x2160.
		if (d.width <= 0 || d.height <= 0)
		{
			// Room for the editor at any zoom it accepts.
			d.width = 3840;
			d.height = 2160;
			std::error_code ec;
			const auto file = EditorLayout::descriptionOfBundle (options.bundle);
			if (std::filesystem::exists (file, ec))
				if (auto r = EditorLayout::fromFile (file).templateRect ())
				{
					d.width = std::max (640, static_cast<int> (std::ceil (r->width * kLargestZoom)) + 8);
					d.height = std::max (480, static_cast<int> (std::ceil (r->height * kLargestZoom)) + 8);
				}
		}
		xDisplay = std::make_unique<VirtualDisplay> (d);
		if (!options.windowManager.empty ())
			manager = std::make_unique<WindowManager> (*xDisplay, options.windowManager);
		if (options.display == DisplayMode::kVirtual)
			displayVariable.emplace ("DISPLAY", xDisplay->name ()); // the plug-in connects through it
		// Only made with a display. Under kNone, attach, viewHost, input and screenshot throw
		// HostError.
		embedding = std::make_unique<PlugViewHost> (xDisplay->display ());
	}
	testHost = std::make_unique<TestHost> (options.bundle);
	testHost->setup (options.sampleRate, options.blockSize);
}

// The view is released while its embedding and the controller still exist. The display is stopped
// last, after everything that uses its connection.
EditorSession::~EditorSession ()
{
	releaseView ();
	embedding.reset ();
	inputSimulator.reset ();
	testHost.reset ();
	manager.reset ();
	displayVariable.reset ();
	xDisplay.reset ();
}

std::filesystem::path EditorSession::editorSizeFile () const
{
	return dataHome () / "TarnwellPlugin" / "Grundmoor" / "editor-size.conf";
}

void EditorSession::writeEditorSizeFile (const std::string& content)
{
	const auto file = editorSizeFile ();
	std::filesystem::create_directories (file.parent_path ());
	std::ofstream out (file, std::ios::binary | std::ios::trunc);
	out << content;
	if (!out.flush ())
		throw HostError ("cannot write " + file.string ());
}

IPlugView* EditorSession::createView ()
{
	// One view at a time: open reuses the existing view instead of calling this.
	if (plugView)
		throw HostError ("the session has a view already");
	// The knob mode is asked for again before every createView, not once per session.
	if (options.knobMode)
	{
		FUnknownPtr<Vst::IEditController2> controller2 (testHost->controller ());
		if (!controller2)
			throw HostError ("the controller has no IEditController2 for the knob mode");
		controller2->setKnobMode (*options.knobMode);
	}
	plugView = testHost->controller ()->createView (Vst::ViewType::kEditor);
	if (!plugView)
		throw HostError ("the controller made no \"editor\" view");
	return plugView;
}

void EditorSession::attach ()
{
	if (!plugView)
		throw HostError ("no view to attach");
	if (!embedding)
		throw HostError ("the session has no display");
	// The same view, left in place by removeOnly, is reattached; any other view gets its first
	// attach.
	if (embedding->view () == plugView)
		embedding->reattach ();
	else
		embedding->attach (plugView);
	// The simulator keeps the zoom the view has at this moment. The session's own toPixels asks
	// zoom () afresh on every call.
	input ().setZoom (zoom ());
}

void EditorSession::open ()
{
	if (!plugView)
		createView ();
	attach ();
	if (!waitForDrawn ())
		throw HostError ("the editor did not draw");
}

void EditorSession::removeOnly ()
{
	if (embedding)
		embedding->removeOnly ();
}

void EditorSession::close () { releaseView (); }

// The view is detached before its reference is released, so the editor is removed while it is
// still alive.
void EditorSession::releaseView ()
{
	if (embedding)
		embedding->detach ();
	if (plugView)
	{
		plugView->release ();
		plugView = nullptr;
	}
}

// Without a view the rect stays all zeros, so zoom () then gives 0 whenever a template rect
// exists.
ViewRect EditorSession::viewSize () const
{
	ViewRect r;
	if (plugView)
		plugView->getSize (&r);
	return r;
}

double EditorSession::zoom () const
{
	std::optional<EditorRect> base;
	try
	{
		base = layout ().templateRect ();
	}
	catch (const HostError&)
	{
		// A bundle without a readable description: its editor's points are taken as pixels.
	}
	if (!base || base->width <= 0)
		return 1.0;
	// Example: a template 600 wide in a view 900 wide gives zoom 1.5.
	return viewSize ().getWidth () / base->width;
}

bool EditorSession::waitForDrawn (int timeoutMilliseconds)
{
	return embedding && embedding->waitForDrawn (timeoutMilliseconds);
}

const EditorLayout& EditorSession::layout () const
{
	// Only a successful read is cached. A missing description throws again on every call.
	if (!editorLayout)
		editorLayout = EditorLayout::fromFile (EditorLayout::descriptionOfBundle (options.bundle));
	return *editorLayout;
}

VirtualDisplay& EditorSession::display ()
{
	if (!xDisplay)
		throw HostError ("the session has no display");
	return *xDisplay;
}

PlugViewHost& EditorSession::viewHost ()
{
	if (!embedding)
		throw HostError ("the session has no display");
	return *embedding;
}

PlugFrameRunLoop& EditorSession::runLoop () { return viewHost ().runLoop (); }

InputSimulator& EditorSession::input ()
{
	// Made on first use, on the harness's connection, aimed at the parent window. It needs a
	// display.
	if (!inputSimulator)
		inputSimulator = std::make_unique<InputSimulator> (display ().display (), viewHost ().window ().id ());
	return *inputSimulator;
}

void EditorSession::pump (int milliseconds) { runLoop ().pump (milliseconds); }

bool EditorSession::pumpUntil (const std::function<bool ()>& done, int timeoutMilliseconds)
{
	return runLoop ().pumpUntil (done, timeoutMilliseconds);
}

void EditorSession::settle () { viewHost ().settle (); }

void EditorSession::startPlaying (double tempo)
{
	auto& transport = testHost->transport ();
	transport.tempo = tempo;
	transport.playing = true;
	// The parameter is written only when it is off, so an already enabled sequencer gets no extra
	// change.
	if (testHost->controller ()->getParamNormalized (kSequencerEnabled) < 0.5)
		testHost->setParameter (kSequencerEnabled, 1.0);
}

void EditorSession::playStepped (double seconds, double stepSeconds, int pumpMilliseconds, double tempo)
{
	startPlaying (tempo);
	const double rate = testHost->sampleRate ();
	const auto total = static_cast<int64_t> (std::llround (std::max (seconds, 0.0) * rate));
	// Example at 48000 Hz: 1 s in steps of 0.01 s gives 48000 samples in steps of 480. With a
	// maximum block size of 256, each step is blocks of 256 and 224, then one pump. The step never
	// drops below one sample.
	const auto step = std::max<int64_t> (1, static_cast<int64_t> (std::llround (std::max (stepSeconds, 0.0) * rate)));
	for (int64_t done = 0; done < total;)
	{
		const int64_t stepEnd = std::min (total, done + step);
		while (done < stepEnd)
		{
			const auto n = static_cast<int32> (std::min<int64_t> (testHost->maxBlockSize (), stepEnd - done));
			testHost->processBlock (n);
			done += n;
		}
		if (embedding)
			embedding->runLoop ().pump (pumpMilliseconds);
	}
	// Playback stops, but the sequencer parameter stays on.
	testHost->transport ().playing = false;
}

void EditorSession::playAndPump (double seconds, double tempo)
{
	playAndPumpUntil ([] { return false; }, seconds, tempo);
}

bool EditorSession::playAndPumpUntil (const std::function<bool ()>& done, double seconds, double tempo)
{
	startPlaying (tempo);
	auto& transport = testHost->transport ();
	const double rate = testHost->sampleRate ();
	const auto total = static_cast<int64_t> (std::llround (std::max (seconds, 0.0) * rate));
	const auto start = PlugFrameRunLoop::Clock::now ();
	// done is asked before any audio, so when it already holds nothing is rendered.
	bool finished = done ();
	for (int64_t played = 0; played < total && !finished;)
	{
		const auto n = static_cast<int32> (std::min<int64_t> (testHost->maxBlockSize (), total - played));
		testHost->processBlock (n);
		played += n;
		// The audio keeps to real time, so the editor's 33 ms timer sees the messages as they come.
		const auto due = start + std::chrono::duration_cast<PlugFrameRunLoop::Clock::duration> (
		                             std::chrono::duration<double> (static_cast<double> (played) / rate));
		if (embedding)
			embedding->runLoop ().pumpFor (std::max (due - PlugFrameRunLoop::Clock::now (),
			                                         PlugFrameRunLoop::Clock::duration::zero ()));
		finished = done ();
	}
	transport.playing = false;
	return finished;
}

PixelPoint EditorSession::toPixels (EditorPoint p) const
{
	const double z = zoom ();
	// floor picks the pixel whose area holds the point. Example: x 10.5 at zoom 1.5 gives 15.75,
	// so pixel 15.
	return {static_cast<int> (std::floor (p.x * z)), static_cast<int> (std::floor (p.y * z))};
}

void EditorSession::waitPastDoubleClick ()
{
	// Waits until 350 ms after the last press recorded by click or drag.
	const auto until = lastPress + std::chrono::milliseconds (kDoubleClickMilliseconds + 50);
	const auto left = until - PlugFrameRunLoop::Clock::now ();
	if (left > PlugFrameRunLoop::Clock::duration::zero ())
		runLoop ().pumpFor (left);
}

void EditorSession::click (EditorPoint p, int button)
{
	waitPastDoubleClick ();
	input ().click (toPixels (p), button);
	lastPress = PlugFrameRunLoop::Clock::now ();
	settle ();
}

void EditorSession::drag (EditorPoint from, EditorPoint to, int steps, int button,
                          const std::function<void ()>& afterPress)
{
	waitPastDoubleClick ();
	auto& in = input ();
	// Each move is handled before the next, as the editor sees a hand move. The press is the
	// second event, after the move to the start.
	int sent = 0;
	// The counter and afterPress are captured by reference, so the callback may only live as long
	// as this call.
	in.setAfterEachEvent ([&] {
		settle ();
		if (++sent == 2 && afterPress)
		{
			afterPress ();
			settle ();
		}
	});
	{
		// The callback refers to this frame: it goes with it, also when the drag or afterPress throws.
		struct Uninstall
		{
			decltype (in)& input;
			~Uninstall () { input.setAfterEachEvent ({}); }
		} uninstall {in};
		in.drag (toPixels (from), toPixels (to), steps, button);
	}
	// The time is taken after the release, so the next click's wait counts from the end of the
	// drag.
	lastPress = PlugFrameRunLoop::Clock::now ();
	settle ();
}

void EditorSession::scroll (EditorPoint p, int clicks)
{
	// Wheel clicks neither wait past the double-click time nor record a press.
	input ().scroll (toPixels (p), clicks);
	settle ();
}

void EditorSession::typeText (const std::string& text)
{
	input ().typeText (text);
	settle ();
}

Image EditorSession::screenshot () const
{
	if (!embedding)
		throw HostError ("the session has no display");
	return embedding->screenshot ();
}

} // namespace grundmoor::testhost
