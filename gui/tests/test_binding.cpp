// The editor on a plain edit controller: parameter binding both ways, opening and failing, zoom,
// and the host's run loop.
#include "helpers.h"

#include "vstgui/plugin-bindings/vst3editor.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

using namespace VSTGUI;
using namespace Steinberg;
using namespace testing_helpers;

namespace {

// Path to the test data directory, given by the build as GRUNDMOOR_GUI_TEST_DATA; the cases add
// "/test.uidesc" to it for the shared description with the "view" template.
const std::string kDataDir = GRUNDMOOR_GUI_TEST_DATA;

// The edit controller behind every editor here has four parameters, whose IDs 100, 101, 102 and
// 177 match the control tags in test.uidesc.
class TestController : public Vst::EditController
{
public:
	TestController ()
	{
		// Gain runs from -24 to 60 dB with 0 as the default, so its normalized value is (dB + 24)
		// / 84; the default 0 dB gives 24 / 84 ≈ 0.2857, the knob's start in the tests.
		parameters.addParameter (new Vst::RangeParameter (STR16 ("Gain"), 100, STR16 ("dB"), -24., 60., 0.));
		// Three strings give the list two steps, so the normalized value of entry n is n / 2:
		// "Soft" 0, "Hard" 0.5, "Deep" 1.0. A menu pick of "Hard" is therefore recorded as
		// "perform 101 0.5".
		auto* list = new Vst::StringListParameter (STR16 ("Mode"), 101);
		list->appendString (STR16 ("Soft"));
		list->appendString (STR16 ("Hard"));
		list->appendString (STR16 ("Deep"));
		parameters.addParameter (list);
		// The arguments are title, units, step count, normalized default, flags and ID. Enable has
		// one step and starts at 0, so it switches between 0 and 1. Attack below is continuous and
		// starts at 0.5.
		parameters.addParameter (STR16 ("Enable"), nullptr, 1, 0., Vst::ParameterInfo::kCanAutomate, 102);
		parameters.addParameter (STR16 ("Attack"), nullptr, 0, 0.5, Vst::ParameterInfo::kCanAutomate, 177);
	}
};

// Records what the controller tells the host.
class RecordingHandler : public Vst::IComponentHandler
{
public:
	// Each host call in arrival order, as "begin <id>", "perform <id> <value>" or "end <id>";
	// tests compare the whole joined sequence or count the entries by prefix.
	std::vector<std::string> calls;
	tresult PLUGIN_API beginEdit (Vst::ParamID id) override
	{
		calls.push_back ("begin " + std::to_string (id));
		return kResultOk;
	}
	// The value is written with the stream's default formatting, so 1.0 appears as "1" and 0.5 as
	// "0.5", which is what the expected strings are written against.
	tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override
	{
		std::ostringstream s;
		s << "perform " << id << " " << v;
		calls.push_back (s.str ());
		return kResultOk;
	}
	tresult PLUGIN_API endEdit (Vst::ParamID id) override
	{
		calls.push_back ("end " + std::to_string (id));
		return kResultOk;
	}
	tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
	// Answers only for IComponentHandler and FUnknown, and hands out this without taking a
	// reference, which matches the fixed counts below.
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		{
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// The handler lives as a Fixture member or a local, so these counts stay fixed and no release
	// can destroy it.
	uint32 PLUGIN_API addRef () override { return 1; }
	uint32 PLUGIN_API release () override { return 1; }
	// Joins the calls with ", ", giving "" when nothing was sent. Tests use it both for
	// whole-sequence equality and as failure text.
	std::string str () const
	{
		std::string s;
		for (const auto& c : calls)
			s += (s.empty () ? "" : ", ") + c;
		return s;
	}
	// rfind (prefix, 0) == 0 is a starts-with test, so "perform 100" counts every perform of
	// parameter 100 whatever its value, and "begin" counts every begin.
	int count (const std::string& prefix) const
	{
		return static_cast<int> (std::count_if (calls.begin (), calls.end (),
		                                        [&] (const auto& c) { return c.rfind (prefix, 0) == 0; }));
	}
};

// Sees every control change that reaches the editor.
class TestEditor : public AspectRatioVST3Editor
{
public:
	using AspectRatioVST3Editor::AspectRatioVST3Editor;
	// One entry per control change that reaches the editor: the tag and whether the control was
	// being edited by the user at that moment. Host-driven changes show false. seenOn keeps the
	// calling thread, so tests can check that all of them ran on the UI thread.
	std::vector<std::pair<int32_t, bool>> seen;
	std::vector<std::thread::id> seenOn;
	// Records before forwarding to the base class, so a nested change triggered from inside the
	// base call appears after this one in seen.
	void valueChanged (CControl* c) override
	{
		seen.emplace_back (c->getTag (), c->isEditing ());
		seenOn.push_back (std::this_thread::get_id ());
		AspectRatioVST3Editor::valueChanged (c);
	}
};

// Builds a controller, a recording handler and an unopened editor. attach() opens the editor on
// the offscreen platform, and the destructor undoes all of this in reverse.
struct Fixture
{
	// The reference taken by new is the one the destructor's release drops.
	TestController* controller = new TestController ();
	RecordingHandler handler;
	TestEditor* editor {nullptr};
	// Only its address is passed to attached(); passing null instead makes opening fail, as the
	// failing-open cases show.
	int parent = 0; // stands in for a host window

	// The defaults name the shared description and its "view" template; other tests pass a
	// generated file or an unknown template to make opening fail.
	explicit Fixture (const std::string& file = kDataDir + "/test.uidesc", const char* templateName = "view")
	{
		controller->initialize (nullptr);
		controller->setComponentHandler (&handler);
		editor = new TestEditor (controller, templateName, file.c_str ());
	}
	// removed() runs only if a frame is open, since some tests closed the editor themselves or
	// never opened it. The editor is released before the controller loses its handler and is
	// terminated and released.
	~Fixture ()
	{
		if (editor->getFrame ())
			editor->removed ();
		editor->release ();
		controller->setComponentHandler (nullptr);
		controller->terminate ();
		controller->release ();
	}
	// Opening on the offscreen platform with the dummy parent succeeds only when attached()
	// answers kResultTrue.
	bool attach () { return editor->attached (&parent, Vst::kPlatformTypeOffscreen) == kResultTrue; }
	// The frame's first view is the template's top container. The cast gives null if that view is
	// not a container.
	CViewContainer* root () const { return dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0)); }
	// Depth-first search in child order that returns the first T carrying the tag. A container is
	// tested itself before its children are searched, and the result is null when nothing matches.
	template <typename T>
	T* find (int32_t tag) const
	{
		// A std::function is used so the lambda can call itself for nested containers.
		std::function<T* (CViewContainer*)> search = [&] (CViewContainer* c) -> T* {
			for (const auto& v : c->getChildren ())
			{
				if (auto t = v.cast<T> (); t && t->getTag () == tag)
					return t;
				if (auto sub = v.cast<CViewContainer> ())
					if (auto r = search (sub))
						return r;
			}
			return nullptr;
		};
		return search (root ());
	}
	// Sends a left-button mouse event to the frame at a point in frame coordinates. "down" and
	// "move" are named; any other word sends an up, and moves also carry the pressed left button.
	void mouse (const char* what, CCoord x, CCoord y)
	{
		CPoint p (x, y);
		CFrame* f = editor->getFrame ();
		if (std::string (what) == "down")
			f->onMouseDown (p, kLButton);
		else if (std::string (what) == "move")
			f->onMouseMoved (p, kLButton);
		else
			f->onMouseUp (p, kLButton);
	}
};

// A value set on the controller before opening has to show in the controls. The knob gets the
// parameter's default, and the menu is filled from the list parameter.
TEST (Binding, ControlsStartAtTheirParameterValues)
{
	Fixture f;
	// 1.0 is entry 2 of the three-entry list, which the menu's current index has to show.
	f.controller->setParamNormalized (101, 1.0);
	ASSERT_TRUE (f.attach ());
	auto* knob = f.find<CKnob> (100);
	ASSERT_NE (knob, nullptr);
	// 24 / 84 is the knob position for the default of 0 dB on the -24..60 range.
	EXPECT_NEAR (knob->getValueNormalized (), 24. / 84., 1e-6);
	EXPECT_NEAR (knob->getDefaultValue (), 24. / 84., 1e-6);
	auto* menu = f.find<COptionMenu> (101);
	ASSERT_NE (menu, nullptr);
	// Exactly one control is bound to each of 100 and 102, and nothing reaches the host while
	// opening.
	ASSERT_EQ (menu->getNbEntries (), 3) << "the list parameter fills the menu";
	EXPECT_EQ (menu->getEntry (0)->getTitle (), "Soft");
	EXPECT_EQ (menu->getEntry (2)->getTitle (), "Deep");
	EXPECT_EQ (menu->getCurrentIndex (), 2);
	EXPECT_EQ (f.editor->getBoundControlCount (100), 1u);
	EXPECT_EQ (f.editor->getBoundControlCount (102), 1u);
	EXPECT_EQ (f.handler.str (), "") << "opening edits nothing";
}

// In linear mode a vertical drag over the Gain knob, with one repeated position, has to give one
// begin, one perform per actual change and one end.
TEST (Binding, OnePerformEditPerDragStepInsideOneBeginEndPair)
{
	Fixture f;
	f.editor->setKnobMode (kLinearMode);
	ASSERT_TRUE (f.attach ());
	auto* knob = f.find<CKnob> (100);
	ASSERT_NE (knob, nullptr);
	const double start = 24. / 84.;
	// (50, 90) is the Gain knob's centre. Each move goes 10 pixels up, and the drag ends 30 pixels
	// above the start.
	f.mouse ("down", 50, 90);
	f.mouse ("move", 50, 80);
	f.mouse ("move", 50, 70);
	f.mouse ("move", 50, 70); // no change, no edit
	f.mouse ("move", 50, 60);
	f.mouse ("up", 50, 60);
	// Five calls: begin, three performs for the moves to 80, 70 and 60, and end. The repeated move
	// to 70 changes nothing and sends nothing.
	ASSERT_EQ (f.handler.calls.size (), 5u) << f.handler.str ();
	EXPECT_EQ (f.handler.calls.front (), "begin 100");
	EXPECT_EQ (f.handler.count ("perform 100"), 3);
	EXPECT_EQ (f.handler.calls.back (), "end 100");
	// 30 pixels up adds 0.15, i.e. 1/200 per pixel in linear mode, so the expected end value is
	// 0.2857 + 0.15 ≈ 0.4357.
	EXPECT_NEAR (f.controller->getParamNormalized (100), start + 0.15, 1e-6);
	EXPECT_NEAR (knob->getValueNormalized (), start + 0.15, 1e-6);
	// The editor saw each step while the knob was editing, and nothing more.
	for (const auto& [tag, editing] : f.editor->seen)
	{
		EXPECT_EQ (tag, 100);
		EXPECT_TRUE (editing);
	}
	EXPECT_EQ (f.editor->seen.size (), 3u);
}

// A click on the on-off button and a pick from the menu's popup each have to produce one complete
// begin, perform and end triple.
TEST (Binding, ButtonAndMenuEdits)
{
	Fixture f;
	ASSERT_TRUE (f.attach ());
	// The button's value flips from 0 to 1 on this click, hence "perform 102 1".
	f.mouse ("down", 260, 80); // ENABLE, on-off
	f.mouse ("up", 260, 80);
	EXPECT_EQ (f.handler.str (), "begin 102, perform 102 1, end 102");
	EXPECT_EQ (f.controller->getParamNormalized (102), 1.0);
	f.handler.calls.clear ();

	auto* menu = f.find<COptionMenu> (101);
	// Pressing on the menu opens its popup, which the cast below reaches through the menu.
	f.mouse ("down", 150, 85);
	auto* popup = dynamic_cast<IOptionMenuPopup*> (menu->getPopupView ());
	ASSERT_NE (popup, nullptr);
	// The centre of the second row is used as a frame point for the click, so the pick is entry 1,
	// "Hard".
	const CPoint row = popup->getRowRect (1).getCenter ();
	f.mouse ("down", row.x, row.y);
	f.mouse ("up", row.x, row.y);
	EXPECT_EQ (f.handler.str (), "begin 101, perform 101 0.5, end 101");
	EXPECT_EQ (menu->getCurrentIndex (), 1);
}

// Host-side changes have to move the controls and reach the editor marked as not editing, and
// nothing may be sent back to the handler.
TEST (Binding, HostChangesMoveTheControlsAndReachTheEditor)
{
	Fixture f;
	ASSERT_TRUE (f.attach ());
	auto* knob = f.find<CKnob> (100);
	auto* menu = f.find<COptionMenu> (101);
	auto* button = f.find<CTextButton> (102);
	// 0.75 on Gain, 0.5 on the list (entry 1), 1.0 on the button; each has to show in its control.
	f.controller->setParamNormalized (100, 0.75);
	f.controller->setParamNormalized (101, 0.5);
	f.controller->setParamNormalized (102, 1.0);
	EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.75f);
	EXPECT_EQ (menu->getCurrentIndex (), 1);
	EXPECT_EQ (button->getValue (), 1.f);
	// The entries come in the same order as the calls, and all three are marked as not editing.
	EXPECT_EQ (f.editor->seen, (std::vector<std::pair<int32_t, bool>> {{100, false}, {101, false}, {102, false}}));
	EXPECT_EQ (f.handler.str (), "") << "a host change is not sent back";
	// Setting the same value again must not notify the editor.
	f.controller->setParamNormalized (100, 0.75);
	EXPECT_EQ (f.editor->seen.size (), 3u) << "no notification without a change";
}

// A follow-up inside a host-driven notification may set another parameter, and that nested change
// has to reach its own control.
TEST (Binding, AnEditorFollowUpMayChangeAnotherParameter)
{
	// Turning Enable on from the host makes this editor set Gain to its maximum from inside
	// valueChanged. User edits are excluded by the isEditing check.
	struct FollowingEditor : TestEditor
	{
		using TestEditor::TestEditor;
		void valueChanged (CControl* c) override
		{
			TestEditor::valueChanged (c);
			// "Enable" switched on by the host pulls "Gain" to the top.
			if (c->getTag () == 102 && !c->isEditing () && c->getValue () >= 0.5f)
				getController ()->setParamNormalized (100, 1.0);
		}
	};
	// No handler is installed here, so only host-side changes take place.
	auto* controller = new TestController ();
	auto* editor = new FollowingEditor (controller, "view", (kDataDir + "/test.uidesc").c_str ());
	int parent = 0;
	ASSERT_EQ (editor->attached (&parent, Vst::kPlatformTypeOffscreen), kResultTrue);
	controller->setParamNormalized (102, 1.0);
	EXPECT_EQ (controller->getParamNormalized (100), 1.0);
	auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
	// The root's third child is taken as the Gain knob; the assertion stops the test if the cast
	// fails.
	auto* knob = dynamic_cast<CKnob*> (root->getView (2));
	ASSERT_NE (knob, nullptr);
	EXPECT_FLOAT_EQ (knob->getValueNormalized (), 1.f);
	// Destroying an open editor closes it first.
	editor->release ();
	controller->setParamNormalized (100, 0.2); // no binding left to notify
	controller->release ();
}

// Changing a bound control's tag moves it to the binding of the new parameter, and a tag of -1
// takes it out of every binding.
TEST (Binding, ATagChangeRebindsAndMinusOneIsNeverBound)
{
	Fixture f;
	ASSERT_TRUE (f.attach ());
	auto* knob = f.find<CKnob> (100);
	// After the change the knob shares parameter 177 with the description's own Attack knob, so
	// 177 counts 2.
	knob->setTag (177);
	EXPECT_EQ (f.editor->getBoundControlCount (100), 0u);
	EXPECT_EQ (f.editor->getBoundControlCount (177), 2u) << "joins the description's own 177 knob";
	f.controller->setParamNormalized (100, 0.9);
	// Parameter 100 no longer drives the knob, so 0.9 must not show in it.
	EXPECT_NE (knob->getValueNormalized (), 0.9f);
	f.controller->setParamNormalized (177, 0.1);
	EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.1f);
	// With tag -1 only the description's own 177 knob stays bound, and -1 counts no binding; a
	// later 177 change leaves this knob at 0.1.
	knob->setTag (-1);
	EXPECT_EQ (f.editor->getBoundControlCount (177), 1u);
	EXPECT_EQ (f.editor->getBoundControlCount (-1), 0u);
	f.controller->setParamNormalized (177, 0.3);
	EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.1f);
}

// The SDK's controller keeps the host's knob mode for the whole module (a static): whoever sets
// it puts the default back.
class HostKnobMode
{
public:
	// Sets the controller's host knob mode the way a host does, through an IEditController2
	// obtained by interface query; nothing is set if the controller does not offer that interface.
	HostKnobMode (Vst::EditController* controller, Vst::KnobMode mode) : controller (controller)
	{
		// As a host calls it: through the interface, before it opens the editor.
		FUnknownPtr<Vst::IEditController2> asHost (static_cast<Vst::IEditController*> (controller));
		if (asHost)
			asHost->setKnobMode (mode);
	}
	// Puts circular mode back, because the mode is shared by the whole module and would otherwise
	// carry over into later cases and tests.
	~HostKnobMode ()
	{
		FUnknownPtr<Vst::IEditController2> asHost (static_cast<Vst::IEditController*> (controller));
		if (asHost)
			asHost->setKnobMode (Vst::kCircularMode);
	}

private:
	// Not counted. Each case declares the guard after its Fixture, so the guard is destroyed
	// first, while the controller still exists.
	Vst::EditController* controller;
};

// The knobs follow the mode the host asked the controller for, unless the editor was given one.
// The Gain knob (20, 60, 60 x 60; centre 50, 90) is pressed at twelve o'clock, 25 above the
// centre, then dragged to (75, 60).
TEST (Binding, TheKnobsTakeTheHostsKnobMode)
{
	// host is empty when the host never sets a mode; forced lists the editor's own setKnobMode
	// calls in order; expected is the mode the editor and its frame have to end up with.
	struct Case
	{
		const char* name;
		std::optional<Vst::KnobMode> host;
		std::vector<int32_t> forced; // setKnobMode calls on the editor, in order
		int32_t expected;
	};
	// Host values outside the three known modes (7, -1) fall back to circular. Forcing -1 returns
	// to the host's mode, and an unknown forced value (5) also leaves the host's mode in effect
	// rather than an earlier forced one.
	const Case cases[] = {
	    {"no call from the host", std::nullopt, {}, kCircularMode},
	    {"host: circular", Vst::kCircularMode, {}, kCircularMode},
	    {"host: relative circular", Vst::kRelativCircularMode, {}, kRelativCircularMode},
	    {"host: linear", Vst::kLinearMode, {}, kLinearMode},
	    {"host: a mode that does not exist", 7, {}, kCircularMode},
	    {"host: a negative mode", -1, {}, kCircularMode},
	    {"forced circular over the host's linear", Vst::kLinearMode, {kCircularMode}, kCircularMode},
	    {"forced relative circular over the host's linear", Vst::kLinearMode, {kRelativCircularMode},
	     kRelativCircularMode},
	    {"forced linear, no call from the host", std::nullopt, {kLinearMode}, kLinearMode},
	    {"forced, then -1: the host's again", Vst::kLinearMode, {kCircularMode, -1}, kLinearMode},
	    {"forcing a mode that does not exist: the host's", Vst::kRelativCircularMode, {kLinearMode, 5},
	     kRelativCircularMode},
	};
	// (0 + 24) / 84 ≈ 0.2857.
	const double start = 24. / 84.; // the Gain parameter's default, 0 dB of -24..60
	const double pi = std::acos (-1.);
	// The drag's end seen from the centre: 25 right, 30 up.
	const double endAngle = std::atan2 (-30., 25.) * 180. / pi; // -50.19 degrees
	// Each case gets a new fixture, so the modes forced on one editor do not reach the next; the
	// guard resets the shared host mode at the end of each case.
	for (const auto& k : cases)
	{
		Fixture f;
		// Declared after the fixture, so it is destroyed before it.
		std::optional<HostKnobMode> host;
		if (k.host)
			host.emplace (f.controller, *k.host);
		// The forced modes are set before opening, so attach() has to work out the final mode from
		// them and the host's.
		for (const int32_t mode : k.forced)
			f.editor->setKnobMode (mode);
		ASSERT_TRUE (f.attach ()) << k.name;
		EXPECT_EQ (f.editor->getKnobMode (), k.expected) << k.name;
		EXPECT_EQ (f.editor->getFrame ()->getKnobMode (), k.expected) << k.name;

		auto* knob = f.find<CKnob> (100);
		ASSERT_NE (knob, nullptr) << k.name;
		ASSERT_NEAR (knob->getValueNormalized (), start, 1e-6) << k.name;
		double afterPress = start, afterDrag = start;
		// Expected knob values per mode, with angles in degrees measured clockwise from three
		// o'clock on the screen and the knob's 270-degree sweep starting at 135.
		switch (k.expected)
		{
			case kCircularMode:
				// Twelve o'clock is 270 degrees, (270 - 135) / 270 = 0.5, so in circular mode the
				// press alone jumps the knob to the middle.
				afterPress = (270. - 135.) / 270.; // twelve o'clock
				// -50.19 + 360 = 309.81 degrees, (309.81 - 135) / 270 ≈ 0.6474.
				afterDrag = (endAngle + 360. - 135.) / 270.;
				break;
			// Relative circular leaves the press alone and adds the turn from -90 to -50.19
			// degrees: 39.81 / 270 ≈ 0.1474, ending near 0.4331.
			case kRelativCircularMode: afterDrag = start + (endAngle - -90.) / 270.; break;
			// Linear mode adds both axes at 1/200 per pixel: (5 + 25) / 200 = 0.15, ending near
			// 0.4357.
			case kLinearMode: afterDrag = start + (5. + 25.) / 200.; break; // 5 up, 25 right
		}
		// 25 pixels straight above the centre (50, 90), at twelve o'clock.
		f.mouse ("down", 50, 65);
		EXPECT_NEAR (knob->getValueNormalized (), afterPress, 1e-5) << k.name << ": the press";
		f.mouse ("move", 75, 60);
		f.mouse ("up", 75, 60);
		EXPECT_NEAR (knob->getValueNormalized (), afterDrag, 1e-5) << k.name << ": the drag";
		EXPECT_NEAR (f.controller->getParamNormalized (100), afterDrag, 1e-5) << k.name;
	}
	// Each case's guard has put circular mode back by this point.
	EXPECT_EQ (Vst::EditController::getHostKnobMode (), Vst::kCircularMode) << "no test leaves its mode behind";
}

// Closing the editor in the middle of a drag has to send the end that matches the begin, and the
// editor must open again afterwards.
TEST (Binding, ClosingDuringADragEndsTheEdit)
{
	Fixture f;
	f.editor->setKnobMode (kLinearMode);
	ASSERT_TRUE (f.attach ());
	// The press and one move start the edit, and the mouse is never released before removed().
	f.mouse ("down", 50, 90);
	f.mouse ("move", 50, 80);
	// removed() has to succeed and leave no frame.
	EXPECT_EQ (f.editor->removed (), kResultOk);
	EXPECT_EQ (f.editor->getFrame (), nullptr);
	EXPECT_EQ (f.handler.count ("begin"), 1);
	// The begin and end counts have to match even though the mouse never went up.
	EXPECT_EQ (f.handler.count ("end"), 1) << f.handler.str ();
	// And it opens again.
	EXPECT_TRUE (f.attach ());
}

// Follow-ups that retag bound controls while the binding is still at work.
TEST (Binding, AFollowUpMayUnbindControlsOfTheRunningBinding)
{
	// On each notification this editor moves the listed controls to newTag, which lets a case
	// change the binding that is delivering the notification.
	struct RetaggingEditor : TestEditor
	{
		using TestEditor::TestEditor;
		std::vector<CControl*> retag;
		int32_t newTag {-1};
		// The base call comes first, so the change is recorded before any control is retagged.
		void valueChanged (CControl* c) override
		{
			TestEditor::valueChanged (c);
			// The list is moved into a local before the loop, so the setTag calls, which re-enter
			// the binding, work on their own copy.
			auto targets = std::move (retag);
			for (auto* t : targets)
				t->setTag (newTag);
		}
	};
	// One case per combination of where the change comes from and where the two knobs go.
	struct Case
	{
		const char* name;
		bool fromHost;   // the change comes from the host, else from a drag of the first knob
		int32_t newTag;  // -1 unbinds, 100 moves the controls to another binding
	};
	const Case cases[] = {
	    {"host change, unbind", true, -1},
	    {"host change, rebind elsewhere", true, 100},
	    {"own edit, unbind", false, -1},
	    {"own edit, rebind elsewhere", false, 100},
	};
	// Each case builds its own controller, handler and editor, since the editor has to be a
	// RetaggingEditor and not the fixture's TestEditor.
	for (const auto& k : cases)
	{
		auto* controller = new TestController ();
		RecordingHandler handler;
		controller->setComponentHandler (&handler);
		auto* editor = new RetaggingEditor (controller, "view", (kDataDir + "/test.uidesc").c_str ());
		// Linear mode makes the 20-pixel drag below a plain vertical change.
		editor->setKnobMode (kLinearMode);
		int parent = 0;
		ASSERT_EQ (editor->attached (&parent, Vst::kPlatformTypeOffscreen), kResultTrue) << k.name;
		auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
		// The root's third child is taken as the Gain knob.
		auto* first = dynamic_cast<CKnob*> (root->getView (2));
		ASSERT_NE (first, nullptr) << k.name;
		first->setTag (177); // two knobs on one binding
		// The root's sixth child is taken as a container; the loop below keeps the last knob found
		// in it.
		auto* box = dynamic_cast<CViewContainer*> (root->getView (5));
		ASSERT_NE (box, nullptr) << k.name;
		CKnob* second = nullptr;
		// This knob is expected on tag 177 already, which the count of 2 below confirms once the
		// first knob has been retagged.
		for (const auto& v : box->getChildren ())
			if (auto knob = v.cast<CKnob> ())
				second = knob;
		ASSERT_NE (second, nullptr) << k.name;
		// Two knobs on one binding, so the first notification can retag the other knob while its
		// own turn is still to come.
		ASSERT_EQ (editor->getBoundControlCount (177), 2u) << k.name;
		editor->newTag = k.newTag;
		editor->retag = {first, second};
		editor->seen.clear ();
		// The host path changes parameter 177 directly. The own-edit path drags the first knob 20
		// pixels up with one move, which is a single step.
		if (k.fromHost)
			controller->setParamNormalized (177, 0.9);
		else
		{
			CFrame* f = editor->getFrame ();
			// p is set before each event because the frame's mouse handlers receive it by
			// non-const reference.
			CPoint p (50, 90);
			f->onMouseDown (p, kLButton);
			p = CPoint (50, 70);
			f->onMouseMoved (p, kLButton);
			p = CPoint (50, 70);
			f->onMouseUp (p, kLButton);
		}
		// After the follow-up no control is left on 177; with newTag 100 both knobs now sit on
		// parameter 100, with -1 neither does.
		EXPECT_EQ (editor->getBoundControlCount (177), 0u) << k.name;
		EXPECT_EQ (editor->getBoundControlCount (100), k.newTag == 100 ? 2u : 0u) << k.name;
		// A host change: the first control's follow-up unbound the second, which is not told.
		// An own edit: the second control hears of it and unbinds both during performEdit.
		EXPECT_EQ (editor->seen.size (), k.fromHost ? 1u : 2u) << k.name;
		// Even though its controls left the binding during the edit, the own edit still has to
		// reach the host as exactly one begin, one perform and one end.
		if (!k.fromHost)
		{
			EXPECT_EQ (handler.count ("begin 177"), 1) << k.name << ": " << handler.str ();
			EXPECT_EQ (handler.count ("perform 177"), 1) << k.name << ": " << handler.str ();
			EXPECT_EQ (handler.count ("end 177"), 1) << k.name << ": " << handler.str ();
		}
		// This controller was never initialized, so it is only released after the handler is
		// removed.
		editor->removed ();
		editor->release ();
		controller->setComponentHandler (nullptr);
		controller->release ();
	}
}

// Each way of failing to open has to answer kResultFalse, leave no frame and bind no control; a
// truncated description is written to a temporary directory for one of the cases.
TEST (Editor, OpeningFailsCleanly)
{
	const std::string dir = makeTempDir ();
	{
		// The temporary stream is flushed and closed at the end of this statement. The JSON is cut
		// off after its first key, so it cannot be parsed.
		std::ofstream (dir + "/broken.uidesc") << "{\"vstgui-ui-description\": {";
	}
	struct Case
	{
		const char* name;
		std::string file;
		const char* templateName;
		bool nullParent;
		const char* type;
	};
	// Two cases have a null parent, one uses a platform type the editor does not accept, one names
	// a template the file lacks, one names a file that does not exist, and one has the malformed
	// file.
	const Case cases[] = {
	    {"null parent", kDataDir + "/test.uidesc", "view", true, Vst::kPlatformTypeOffscreen},
	    {"null parent, X11", kDataDir + "/test.uidesc", "view", true, kPlatformTypeX11EmbedWindowID},
	    {"unsupported platform", kDataDir + "/test.uidesc", "view", false, kPlatformTypeHWND},
	    {"missing template", kDataDir + "/test.uidesc", "nothing", false, Vst::kPlatformTypeOffscreen},
	    {"missing file", dir + "/missing.uidesc", "view", false, Vst::kPlatformTypeOffscreen},
	    {"malformed file", dir + "/broken.uidesc", "view", false, Vst::kPlatformTypeOffscreen},
	};
	for (const auto& k : cases)
	{
		// The fixture constructs the editor with the case's file and template; its destructor then
		// skips removed() because no frame was made.
		Fixture f (k.file, k.templateName);
		EXPECT_EQ (f.editor->attached (k.nullParent ? nullptr : &f.parent, k.type), kResultFalse) << k.name;
		EXPECT_EQ (f.editor->getFrame (), nullptr) << k.name;
		// A failed open must leave no binding behind.
		EXPECT_EQ (f.editor->getBoundControlCount (100), 0u) << k.name;
	}
	std::filesystem::remove_all (dir);
}

// The template is 400 x 240, so each zoom gives a size of 400 x zoom by 240 x zoom, both before
// and after opening, and the rendered pixels follow it.
TEST (Editor, ZoomScalesTheFrameAndKeepsTheAspectRatio)
{
	Fixture f;
	f.editor->setMinZoomFactor (0.5);
	ViewRect r;
	f.editor->getSize (&r);
	EXPECT_EQ (r.getWidth (), 400);
	EXPECT_EQ (r.getHeight (), 240);
	// 400 x 0.65 = 260, 240 x 0.65 = 156.
	f.editor->setZoomFactor (0.65);
	f.editor->getSize (&r);
	EXPECT_EQ (r.getWidth (), 260);
	EXPECT_EQ (r.getHeight (), 156);
	// 0.2 is below the minimum of 0.5 set above, so the zoom stays at 0.5.
	f.editor->setZoomFactor (0.2);
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 0.5) << "never below the minimum";
	f.editor->setZoomFactor (0.65);
	ASSERT_TRUE (f.attach ());
	EXPECT_DOUBLE_EQ (f.editor->getFrame ()->getZoom (), 0.65);
	// The image has the frame's zoomed size, 260 x 156.
	auto image = renderFrame (f.editor->getFrame ());
	EXPECT_EQ (image->getWidth (), 260);
	EXPECT_EQ (image->getHeight (), 156);
	// probe scales the template point by 0.65, so (390, 120) reads pixel (253, 78).
	EXPECT_TRUE (colorNear (probe (*image, 390, 120, 0.65), CColor (0x10, 0x18, 0x20, 255), 2)) << "panel colour";
	EXPECT_TRUE (colorNear (probe (*image, 275, 25, 0.65), CColor (0x18, 0xc1, 0xcf, 255), 2)) << "brand bitmap, left half";
	EXPECT_TRUE (colorNear (probe (*image, 365, 25, 0.65), CColor (0xed, 0x80, 0x2b, 255), 3)) << "brand bitmap, right half";

	EXPECT_EQ (f.editor->canResize (), kResultTrue);
	ViewRect wish (0, 0, 100, 100);
	// 100 x 100 is below the minimum zoom of 0.5, so it grows to 200 x 120 and keeps the 5:3
	// ratio.
	EXPECT_EQ (f.editor->checkSizeConstraint (&wish), kResultTrue);
	EXPECT_EQ (wish.getWidth (), 200);
	EXPECT_EQ (wish.getHeight (), 120);
	ViewRect big (0, 0, 800, 600);
	// 800 x 600 is too tall for 5:3, so the width decides: zoom 2, 800 x 480.
	f.editor->checkSizeConstraint (&big);
	EXPECT_EQ (big.getWidth (), 800);
	EXPECT_EQ (big.getHeight (), 480);
	// Setting the constrained size sets both the editor's zoom and the frame's zoom to 800 / 400 =
	// 2.
	f.editor->onSize (&big);
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 2.0);
	EXPECT_DOUBLE_EQ (f.editor->getFrame ()->getZoom (), 2.0);
}

// A host wheel event carries no position, so the editor sends it to the pointer position the
// platform frame recorded last. Only over the knob does it change the value and send one perform.
TEST (Editor, HostWheelEventsGoWhereThePointerWasLastSeen)
{
	struct Case
	{
		const char* name;
		CPoint pointer;
		bool reachesTheKnob;
	};
	// The point (50, 90) is the Gain knob's centre; the other two points are taken to miss every
	// control.
	const Case cases[] = {
	    {"over the Gain knob", CPoint (50, 90), true},
	    {"over the panel", CPoint (390, 20), false},
	    {"top left corner", CPoint (0, 0), false},
	};
	for (const auto& k : cases)
	{
		Fixture f;
		ASSERT_TRUE (f.attach ());
		auto* knob = f.find<CKnob> (100);
		const float before = knob->getValueNormalized ();
		// Set directly on the platform frame to place the pointer without any mouse event.
		f.editor->getFrame ()->getPlatformFrame ()->setLastPointerPosition (k.pointer);
		// kResultTrue means a view used the wheel step.
		EXPECT_EQ (f.editor->onWheel (1.f) == kResultTrue, k.reachesTheKnob) << k.name;
		EXPECT_EQ (knob->getValueNormalized () != before, k.reachesTheKnob) << k.name;
		EXPECT_EQ (f.handler.count ("perform 100"), k.reachesTheKnob ? 1 : 0) << k.name << ": " << f.handler.str ();
	}
}

// Host key events have to reach the focused text edit: END moves the caret, characters are
// inserted there, and Return ends editing and gives up the focus.
TEST (Editor, KeysFromTheHostReachTheTextEdit)
{
	Fixture f;
	ASSERT_TRUE (f.attach ());
	// The press gives the text edit the focus, which the cast below checks.
	f.mouse ("down", 60, 160); // the CTextEdit at (30,150) in the frame
	auto* edit = dynamic_cast<CTextEdit*> (f.editor->getFrame ()->getFocusView ());
	ASSERT_NE (edit, nullptr);
	// The arguments are character, virtual key and modifiers; a character of 0 means only the
	// virtual key is sent.
	f.editor->onKeyDown (0, VKEY_END, 0);
	f.editor->onKeyDown ('!', 0, 0);
	// A non-ASCII character code; in the text it appears as the two UTF-8 bytes the expectation
	// below shows.
	f.editor->onKeyDown (0xE4, 0, 0);
	EXPECT_EQ (f.editor->onKeyDown (0, VKEY_RETURN, 0), kResultTrue);
	EXPECT_EQ (edit->getText (), "name!\xc3\xa4");
	EXPECT_TRUE (edit->bWasReturnPressed);
	// After Return no view has the focus, so the host keeps the key.
	EXPECT_EQ (f.editor->onKeyDown ('x', 0, 0), kResultFalse) << "no focus view any more";
}

// A text edit bound to Gain shows the parameter's own text, and typed text is set on the parameter
// through one begin, perform and end triple.
TEST (Binding, ATextEditShowsAndSetsTheParameterText)
{
	const std::string dir = makeTempDir ();
	// The temporary stream is closed at the end of this statement, before the fixture reads the
	// file. The description holds one CTextEdit tagged Gain.
	std::ofstream (dir + "/edit.uidesc") << R"({"vstgui-ui-description": {
		"control-tags": {"Gain": "100"},
		"templates": {"view": {"attributes": {"class": "CViewContainer", "size": "200, 50"},
			"children": [{"attributes": {"class": "CTextEdit", "control-tag": "Gain",
			                              "origin": "0, 0", "size": "100, 20"}}]}}}})";
	Fixture f (dir + "/edit.uidesc");
	ASSERT_TRUE (f.attach ());
	auto* edit = f.find<CTextEdit> (100);
	ASSERT_NE (edit, nullptr);
	// The default 0 dB, as the parameter formats it with four decimals.
	EXPECT_EQ (edit->getText (), "0.0000") << "the parameter's own text";
	f.mouse ("down", 50, 10); // the caret lands in the middle of the centred text
	f.editor->onKeyDown (0, VKEY_END, 0);
	// Four backspaces from the end of "0.0000" leave "0.", and typing 1 and 2 makes "0.12".
	for (int i = 0; i < 4; ++i) // "0.0000" -> "0."
		f.editor->onKeyDown (0, VKEY_BACK, 0);
	f.editor->onKeyDown ('1', 0, 0);
	f.editor->onKeyDown ('2', 0, 0);
	f.editor->onKeyDown (0, VKEY_RETURN, 0);
	// 0.12 dB gives (0.12 + 24) / 84 = 24.12 / 84 ≈ 0.2871.
	EXPECT_NEAR (f.controller->getParamNormalized (100), 24.12 / 84., 1e-9);
	ASSERT_EQ (f.handler.calls.size (), 3u) << f.handler.str ();
	EXPECT_EQ (f.handler.calls[0], "begin 100");
	EXPECT_EQ (f.handler.calls[2], "end 100");
	// The field shows the stored value in the parameter's own format again.
	EXPECT_EQ (edit->getText (), "0.1200");
	f.controller->setParamNormalized (100, 1.0);
	// 1.0 is the top of the range, 60 dB.
	EXPECT_EQ (edit->getText (), "60.0000") << "host changes show as text";
	std::filesystem::remove_all (dir);
}

// A view for which verifyView returns null is left out of the built tree, and the rest of the
// template still opens.
TEST (UIDescriptionWithEditor, AViewDroppedInVerifyViewIsLeftOut)
{
	struct Dropper : TestEditor
	{
		using TestEditor::TestEditor;
		// Every CKnob is dropped here, nested ones included; only the root's direct children are
		// counted below.
		CView* verifyView (CView* view, const UIAttributes& a, const IUIDescription* d) override
		{
			if (dynamic_cast<CKnob*> (view))
				return nullptr; // the description lets go of it
			return TestEditor::verifyView (view, a, d);
		}
	};
	auto* controller = new TestController ();
	auto* editor = new Dropper (controller, "view", (kDataDir + "/test.uidesc").c_str ());
	int parent = 0;
	ASSERT_EQ (editor->attached (&parent, Vst::kPlatformTypeOffscreen), kResultTrue);
	auto* root = dynamic_cast<CViewContainer*> (editor->getFrame ()->getView (0));
	ASSERT_NE (root, nullptr);
	// Counts only the root's direct children.
	EXPECT_EQ (root->getNbViews (), 5u) << "the knob is gone, the rest stands";
	editor->removed ();
	editor->release ();
	controller->release ();
}

// The editor must not keep a binding to a control that verifyView drops, whether it was bound by
// then or not, and a replacement returned in its place is bound instead.
TEST (UIDescriptionWithEditor, ControlsDroppedOrReplacedInVerifyViewAreNotBound)
{
	enum class Way { DropOnly, BindThenDrop, BindThenReplace };
	struct Dropper : TestEditor
	{
		using TestEditor::TestEditor;
		Way way {Way::DropOnly};
		SharedPointer<CKnob> dropped;
		CView* verifyView (CView* view, const UIAttributes& a, const IUIDescription* d) override
		{
			// Every view other than the tag-100 knob takes the normal path.
			auto* knob = dynamic_cast<CKnob*> (view);
			if (!knob || knob->getTag () != 100)
				return TestEditor::verifyView (view, a, d);
			// The SharedPointer keeps the dropped knob alive so the test can check its reference
			// count and its value afterwards.
			dropped = knob;
			if (way == Way::DropOnly)
				return nullptr;
			// The base call is where the editor binds the knob. Its result is ignored, and in
			// BindThenDrop null is returned afterwards.
			TestEditor::verifyView (view, a, d);
			if (way == Way::BindThenDrop)
				return nullptr;
			// A new knob with the same size and tag 100, listening to the editor and with no
			// bitmaps, is passed through the base call so it gets bound in place of the dropped
			// one.
			auto* replacement = new CKnob (knob->getViewSize (), this, 100, nullptr, nullptr, CPoint (), 0);
			return TestEditor::verifyView (replacement, a, d);
		}
	};
	struct Case
	{
		const char* name;
		Way way;
		size_t boundAfter;
	};
	// Only the replacement leaves a binding behind.
	const Case cases[] = {
	    {"dropped, never bound by the editor", Way::DropOnly, 0u},
	    {"bound, then dropped", Way::BindThenDrop, 0u},
	    {"bound, then replaced", Way::BindThenReplace, 1u},
	};
	for (const auto& k : cases)
	{
		auto* controller = new TestController ();
		auto* editor = new Dropper (controller, "view", (kDataDir + "/test.uidesc").c_str ());
		editor->way = k.way;
		int parent = 0;
		ASSERT_EQ (editor->attached (&parent, Vst::kPlatformTypeOffscreen), kResultTrue) << k.name;
		ASSERT_NE (editor->dropped, nullptr) << k.name;
		EXPECT_EQ (editor->getBoundControlCount (100), k.boundAfter) << k.name;
		// A count of 1 means nothing but this test's SharedPointer holds the dropped knob.
		EXPECT_EQ (editor->dropped->getNbReference (), 1) << k.name << ": only the test holds the dropped knob";
		const float before = editor->dropped->getValueNormalized ();
		controller->setParamNormalized (100, 0.9);
		EXPECT_EQ (editor->dropped->getValueNormalized (), before) << k.name;
		editor->removed ();
		// The test's hold on the dropped knob is let go before the editor is released.
		editor->dropped = nullptr;
		editor->release ();
		controller->release ();
	}
}

//------------------------------------------------------------------------
// A host frame that offers a run loop.
class FakeHostFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
	// The host timers the editor has registered, each with its handler and interval in
	// milliseconds; the size is the number of host timers.
	std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
	std::vector<ViewRect> resizes;
	// Records each size the editor asks for and accepts it without calling back into the view.
	tresult PLUGIN_API resizeView (IPlugView*, ViewRect* r) override
	{
		if (r)
			resizes.push_back (*r);
		return kResultOk;
	}
	// File descriptor handlers are accepted and ignored.
	tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
	tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kResultOk; }
	// Takes a reference for as long as the timer stays registered.
	tresult PLUGIN_API registerTimer (Linux::ITimerHandler* h, Linux::TimerInterval ms) override
	{
		h->addRef ();
		timers.emplace_back (h, ms);
		return kResultOk;
	}
	// Releases the reference taken at registration; an unknown handler gives kResultFalse.
	tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* h) override
	{
		for (auto it = timers.begin (); it != timers.end (); ++it)
			if (it->first == h)
			{
				it->first->release ();
				timers.erase (it);
				return kResultOk;
			}
		return kResultFalse;
	}
	// Offers IRunLoop, so the editor can find the host's run loop through the plug frame. The
	// static casts return the pointer of the matching base class.
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
	{
		if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
		{
			*obj = static_cast<Linux::IRunLoop*> (this);
			return kResultOk;
		}
		if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
		{
			*obj = static_cast<IPlugFrame*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// The fake host lives on the stack, so the counts stay fixed.
	uint32 PLUGIN_API addRef () override { return 1; }
	uint32 PLUGIN_API release () override { return 1; }
};

// On the host's loop the timers of one interval share one host timer, so one wake-up fires them
// all; a timer joining a running group waits at least its interval for its first call.
TEST (Editor, TimersOfOneIntervalShareOneHostTimer)
{
	// The editor takes the host's run loop when it gets the plug frame. From then on every running
	// timer is carried by a host timer of its interval.
	FakeHostFrame host;
	Fixture f;
	f.editor->setFrame (&host);
	std::vector<std::string> fired;
	// The last argument starts the timer at once.
	auto a = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { fired.push_back ("a"); }, 33, true);
	auto slow = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { fired.push_back ("slow"); }, 100, true);
	ASSERT_EQ (host.timers.size (), 2u) << "one host timer per interval";
	// The host timer of the 33 ms group, which the test then fires by hand.
	Linux::ITimerHandler* group = nullptr;
	for (const auto& [handler, ms] : host.timers)
		if (ms == 33)
			group = handler;
	ASSERT_NE (group, nullptr);

	SharedPointer<CVSTGUITimer> b;
	// A running 33 ms group already exists, so b joins it and no new host timer is registered.
	b = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { fired.push_back ("b"); }, 33, true);
	EXPECT_EQ (host.timers.size (), 2u) << "b joined a's host timer";
	group->onTimer ();
	// The tick comes right after b joined, less than its 33 ms interval.
	EXPECT_EQ (fired, (std::vector<std::string> {"a"})) << "b's interval has not passed since it joined";
	// 40 ms exceeds the 33 ms interval, so both timers are due on the next tick.
	std::this_thread::sleep_for (std::chrono::milliseconds (40));
	fired.clear ();
	group->onTimer ();
	EXPECT_EQ (fired, (std::vector<std::string> {"a", "b"}));

	// A callback that deletes a later timer of its group: that one is not called any more.
	SharedPointer<CVSTGUITimer> c;
	// stopper was started before c, so within one tick it runs first, and dropping c's last
	// reference stops c before its turn comes.
	auto stopper = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { fired.push_back ("stopper"); c = nullptr; }, 33, true);
	c = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { fired.push_back ("c"); }, 33, true);
	std::this_thread::sleep_for (std::chrono::milliseconds (40));
	fired.clear ();
	group->onTimer ();
	// c was deleted during the tick by stopper's callback, so it was not called afterwards.
	EXPECT_EQ (fired, (std::vector<std::string> {"a", "b", "stopper"})) << "c went during the tick";

	// Releasing all four 33 ms timers leaves only slow's 100 ms host timer.
	stopper = nullptr;
	b = nullptr;
	a = nullptr;
	EXPECT_EQ (host.timers.size (), 1u) << "the group went with its last timer";
	slow = nullptr;
	f.editor->setFrame (nullptr);
	EXPECT_TRUE (host.timers.empty ());
}

// A timer started before the editor has a host frame runs elsewhere until the frame arrives, then
// moves to the host's loop, and goes back off it, still running, when the frame goes.
TEST (Editor, TimersWaitForTheHostRunLoop)
{
	FakeHostFrame host;
	Fixture f;
	int ticks = 0;
	// Started before the editor has a plug frame, so no host timer exists for it yet.
	auto timer = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) { ++ticks; }, 33, true);
	EXPECT_TRUE (host.timers.empty ());
	// Giving the editor the plug frame connects the host's run loop, which the non-null
	// getHostRunLoop below confirms.
	f.editor->setFrame (&host);
	ASSERT_NE (f.editor->getHostRunLoop (), nullptr);
	ASSERT_EQ (host.timers.size (), 1u) << "the running timer moved to the host";
	EXPECT_EQ (host.timers[0].second, 33u);
	// Two host wake-ups give two callbacks.
	host.timers[0].first->onTimer ();
	host.timers[0].first->onTimer ();
	EXPECT_EQ (ticks, 2);
	// A different interval needs a host timer of its own; releasing the timer unregisters it
	// again.
	auto second = makeOwned<CVSTGUITimer> ([&] (CVSTGUITimer*) {}, 100, true);
	EXPECT_EQ (host.timers.size (), 2u);
	second = nullptr;
	EXPECT_EQ (host.timers.size (), 1u);
	// Without a plug frame the host's loop is given up and no run loop is left set.
	f.editor->setFrame (nullptr);
	EXPECT_TRUE (host.timers.empty ()) << "the host loop is left when the frame goes";
	EXPECT_EQ (RunLoop::get (), nullptr);
	EXPECT_TRUE (timer->isRunning ());
}

// Two editors share the running timers. When the loop carrying them goes, they move to the other
// editor's loop, and a later attachment picks them up again.
TEST (Editor, TimersMoveToAnotherEditorsRunLoopWhenTheirsGoes)
{
	struct Case
	{
		const char* name;
		bool firstLeavesFirst;
	};
	const Case cases[] = {
	    {"the editor whose loop runs the timers closes first", true},
	    {"the other editor closes first", false},
	};
	for (const auto& k : cases)
	{
		FakeHostFrame hostA, hostB;
		Fixture a, b;
		// Started before either editor has a plug frame.
		auto timer = makeOwned<CVSTGUITimer> ([] (CVSTGUITimer*) {}, 20, true);
		// A attaches first, so its host runs the timer; B's host gets none.
		a.editor->setFrame (&hostA);
		b.editor->setFrame (&hostB);
		ASSERT_EQ (hostA.timers.size (), 1u) << k.name;
		EXPECT_TRUE (hostB.timers.empty ()) << k.name;
		// Closing A moves the timer to B's host and keeps a run loop set; closing B afterwards
		// leaves none.
		if (k.firstLeavesFirst)
		{
			a.editor->setFrame (nullptr);
			EXPECT_TRUE (hostA.timers.empty ()) << k.name;
			ASSERT_EQ (hostB.timers.size (), 1u) << k.name << ": the timer moved to the loop still attached";
			EXPECT_NE (RunLoop::get (), nullptr) << k.name;
			b.editor->setFrame (nullptr);
		}
		else
		{
			// Closing B, which runs no timers, leaves A's host timer in place.
			b.editor->setFrame (nullptr);
			EXPECT_EQ (hostA.timers.size (), 1u) << k.name;
			EXPECT_TRUE (hostB.timers.empty ()) << k.name;
			a.editor->setFrame (nullptr);
		}
		EXPECT_TRUE (hostA.timers.empty ()) << k.name;
		EXPECT_TRUE (hostB.timers.empty ()) << k.name;
		EXPECT_EQ (RunLoop::get (), nullptr) << k.name;
		// A timer started while no loop is attached waits for the next one.
		b.editor->setFrame (&hostB);
		EXPECT_EQ (hostB.timers.size (), 1u) << k.name;
		b.editor->setFrame (nullptr);
	}
}

//------------------------------------------------------------------------
TEST (Editor, TheContentScaleMakesTheFrameSharperAndTheViewLarger)
{
	// The host's content scale multiplies the frame's zoom and the size reported to the host,
	// while the user's zoom stays as set.
	Fixture f;
	f.editor->setZoomFactor (0.65);
	// Both queries below go through IPlugView's FUnknown, as a host would reach the editor.
	FUnknown* unknown = static_cast<IPlugView*> (f.editor);
	IPlugViewContentScaleSupport* scaling = nullptr;
	ASSERT_EQ (unknown->queryInterface (IPlugViewContentScaleSupport::iid, reinterpret_cast<void**> (&scaling)),
	           kResultOk);
	ASSERT_NE (scaling, nullptr);
	IPlugView* view = nullptr;
	EXPECT_EQ (unknown->queryInterface (IPlugView::iid, reinterpret_cast<void**> (&view)), kResultOk);
	EXPECT_EQ (view, static_cast<IPlugView*> (f.editor));
	// The query added a reference, which this call returns.
	view->release ();

	// Before opening: the size the host asks for already holds the scale.
	EXPECT_EQ (scaling->setContentScaleFactor (2.f), kResultTrue);
	// 400 x 0.65 x 2 = 520 and 240 x 0.65 x 2 = 312, even before the editor is opened.
	ViewRect r;
	f.editor->getSize (&r);
	EXPECT_EQ (r.getWidth (), 520);
	EXPECT_EQ (r.getHeight (), 312);
	// Declared after the fixture and destroyed first, which is why the editor's plug frame is
	// cleared at the end.
	FakeHostFrame host;
	f.editor->setFrame (&host);
	ASSERT_TRUE (f.attach ());
	// The frame's zoom is the user's zoom times the scale: 0.65 x 2 = 1.3.
	EXPECT_DOUBLE_EQ (f.editor->getFrame ()->getZoom (), 1.3) << "0.65 zoom x 2 device pixels per point";
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 0.65) << "the user's zoom is unchanged";
	auto image = renderFrame (f.editor->getFrame ());
	ASSERT_NE (image, nullptr);
	EXPECT_EQ (image->getWidth (), 520);
	EXPECT_EQ (image->getHeight (), 312);
	// probe scales (390, 120) by 1.3 to read pixel (507, 156).
	EXPECT_TRUE (colorNear (probe (*image, 390, 120, 1.3), CColor (0x10, 0x18, 0x20, 255), 2)) << "panel colour";

	// While attached, a change asks the host for the new size.
	EXPECT_EQ (scaling->setContentScaleFactor (1.5f), kResultTrue);
	ASSERT_FALSE (host.resizes.empty ());
	// 400 x 0.65 x 1.5 = 390, 240 x 0.65 x 1.5 = 234, and the frame's zoom is 0.65 x 1.5 = 0.975.
	EXPECT_EQ (host.resizes.back ().getWidth (), 390);
	EXPECT_EQ (host.resizes.back ().getHeight (), 234);
	EXPECT_DOUBLE_EQ (f.editor->getFrame ()->getZoom (), 0.975);
	// So does a zoom change, at the same scale.
	f.editor->setZoomFactor (1.0);
	// At scale 1.5 and zoom 1, 400 x 1.5 = 600 and 240 x 1.5 = 360.
	EXPECT_EQ (host.resizes.back ().getWidth (), 600);
	EXPECT_EQ (host.resizes.back ().getHeight (), 360);

	// Nonsense is refused and changes nothing.
	for (float bad : {0.f, -1.f, std::nanf (""), INFINITY, 1000.f})
		EXPECT_EQ (scaling->setContentScaleFactor (bad), kInvalidArgument) << bad;
	// None of the refused values changed the scale, so the size is still 600 wide.
	EXPECT_DOUBLE_EQ (f.editor->getContentScaleFactor (), 1.5);
	f.editor->getSize (&r);
	EXPECT_EQ (r.getWidth (), 600);
	// The content-scale interface was obtained by query and is released; the editor is then closed
	// and its plug frame cleared before the host frame goes out of scope.
	scaling->release ();
	f.editor->removed ();
	f.editor->setFrame (nullptr);
}

// The template is 400 x 240 (5:3); zoom limits 0.3 and 2.0, as the plug-in's editor sets them.
TEST (Editor, SizeConstraintKeepsTheAspectRatioWithinTheZoomLimits)
{
	// For each wish the host may send, checkSizeConstraint has to give a 5:3 size within zoom
	// 0.3..2.0 times the scale, and setting either that size or the raw wish has to give the same
	// zoom.
	struct Case
	{
		const char* name;
		float scale;
		ViewRect wish;
		ViewRect result;
		double zoom;
	};
	// Worked cases: 500 x 900 gives zoom 500 / 400 = 1.25 and height 300; 400 x 100 gives zoom 100
	// / 240 ≈ 0.4167 and width 166.7, rounded to 167; at scale 2 the minimum is 0.3 x 2 x 400 =
	// 240 wide.
	const Case cases[] = {
	    {"exact fit", 1.f, {0, 0, 260, 156}, {0, 0, 260, 156}, 0.65},
	    {"too tall: the width decides", 1.f, {0, 0, 500, 900}, {0, 0, 500, 300}, 1.25},
	    {"too wide: the height decides", 1.f, {0, 0, 400, 100}, {0, 0, 167, 100}, 100. / 240.},
	    {"below the minimum", 1.f, {0, 0, 100, 100}, {0, 0, 120, 72}, 0.3},
	    {"nothing at all", 1.f, {0, 0, 0, 0}, {0, 0, 120, 72}, 0.3},
	    {"negative", 1.f, {0, 0, -50, -80}, {0, 0, 120, 72}, 0.3},
	    {"the maximum", 1.f, {0, 0, 800, 480}, {0, 0, 800, 480}, 2.0},
	    {"above the maximum", 1.f, {0, 0, 1000, 1000}, {0, 0, 800, 480}, 2.0},
	    {"far above", 1.f, {0, 0, 100000, 100000}, {0, 0, 800, 480}, 2.0},
	    {"left and top are kept", 1.f, {10, 20, 410, 260}, {10, 20, 410, 260}, 1.0},
	    {"scale 2: device pixels", 2.f, {0, 0, 800, 600}, {0, 0, 800, 480}, 1.0},
	    {"scale 2, below the minimum", 2.f, {0, 0, 100, 100}, {0, 0, 240, 144}, 0.3},
	    {"scale 2, above the maximum", 2.f, {0, 0, 2000, 2000}, {0, 0, 1600, 960}, 2.0},
	};
	for (const auto& k : cases)
	{
		Fixture f;
		f.editor->setMinZoomFactor (0.3);
		f.editor->setMaxZoomFactor (2.0);
		// Set before opening, so the frame is opened at the scaled zoom.
		f.editor->setContentScaleFactor (k.scale);
		ASSERT_TRUE (f.attach ()) << k.name;
		ViewRect r = k.wish;
		EXPECT_EQ (f.editor->checkSizeConstraint (&r), kResultTrue) << k.name;
		EXPECT_EQ (r.left, k.result.left) << k.name;
		EXPECT_EQ (r.top, k.result.top) << k.name;
		EXPECT_EQ (r.right, k.result.right) << k.name;
		EXPECT_EQ (r.bottom, k.result.bottom) << k.name;
		// The host then sets that size, or the wish itself: both end at the same zoom.
		for (ViewRect size : {r, k.wish})
		{
			// Both the constrained size and the raw wish have to land on the case's zoom, and the
			// frame's zoom is that zoom times the scale.
			EXPECT_EQ (f.editor->onSize (&size), kResultTrue) << k.name;
			EXPECT_NEAR (f.editor->getZoomFactor (), k.zoom, 1e-3) << k.name;
			EXPECT_NEAR (f.editor->getFrame ()->getZoom (), k.zoom * k.scale, 2e-3) << k.name;
			ViewRect now;
			f.editor->getSize (&now);
			EXPECT_EQ (now.getWidth (), k.result.getWidth ()) << k.name;
		}
	}
}

// setZoomFactor clamps to the limits, changing a limit clamps the current zoom again, and NaN is
// refused.
TEST (Editor, ZoomLimits)
{
	Fixture f;
	f.editor->setMinZoomFactor (0.3);
	f.editor->setMaxZoomFactor (2.0);
	struct Case
	{
		double wish, zoom;
	};
	// 3.5 is clamped down to 2.0 and 0.1 up to 0.3; values on a limit stay as they are.
	for (const auto& k : {Case {0.65, 0.65}, Case {3.5, 2.0}, Case {0.1, 0.3}, Case {2.0, 2.0}, Case {0.3, 0.3}})
	{
		f.editor->setZoomFactor (k.wish);
		EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), k.zoom) << k.wish;
	}
	// 1.8 fits the limits, until the maximum is lowered to 1.5.
	f.editor->setZoomFactor (1.8);
	f.editor->setMaxZoomFactor (1.5);
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 1.5) << "a lower maximum brings the zoom down";
	// A minimum above the maximum is still applied, so the zoom becomes 1.6.
	f.editor->setMinZoomFactor (1.6);
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 1.6) << "the minimum wins over the maximum";
	// NaN is refused with false and leaves the zoom as it was.
	EXPECT_FALSE (f.editor->setZoomFactor (std::nan ("")));
	EXPECT_DOUBLE_EQ (f.editor->getZoomFactor (), 1.6);
}

//------------------------------------------------------------------------
// A host may change parameters from its audio or state thread: the views follow on the UI
// thread's next timer tick, with the value current then.
TEST (Binding, ChangesFromAnotherThreadReachTheViewsOnTheUIThread)
{
	// Installed as the run loop, it fires timers only when advance() is called, so the test
	// decides when the UI thread's tick happens.
	ManualRunLoop loop;
	// The fixture lives in the inner block, so the editor is gone before the loop is removed at
	// the end.
	RunLoop::set (&loop);
	{
		// The fixture is built after the manual loop is installed, so the editor's timer is
		// registered on that loop.
		Fixture f;
		ASSERT_TRUE (f.attach ());
		auto* knob = f.find<CKnob> (100);
		auto* button = f.find<CTextButton> (102);
		ASSERT_NE (knob, nullptr);
		ASSERT_NE (button, nullptr);
		const float knobBefore = knob->getValueNormalized ();
		// Cleared so that any dirty region found later comes from the applied changes.
		f.editor->getFrame ()->clearDirtyRect ();
		// The host thread changes Gain twice and Enable once. join() makes sure all three calls
		// have returned before anything is checked.
		std::thread host ([&] {
			f.controller->setParamNormalized (100, 0.25);
			f.controller->setParamNormalized (100, 0.75); // only the last value is shown
			f.controller->setParamNormalized (102, 1.0);
		});
		host.join ();
		// Until the next tick, the views, the editor and the dirty region all stay as they were.
		EXPECT_EQ (knob->getValueNormalized (), knobBefore) << "nothing is touched on the host's thread";
		EXPECT_EQ (button->getValue (), 0.f);
		EXPECT_TRUE (f.editor->seen.empty ());
		EXPECT_TRUE (f.editor->getFrame ()->getDirtyRect ().isEmpty ()) << "nor redrawn";

		// One tick of 33 ms applies the pending changes on this thread, with the value current at
		// that moment.
		loop.advance (33);
		EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.75f);
		EXPECT_EQ (button->getValue (), 1.f);
		// Each parameter is delivered once, in ID order, and marked as not editing.
		EXPECT_EQ (f.editor->seen, (std::vector<std::pair<int32_t, bool>> {{100, false}, {102, false}}));
		for (const auto& id : f.editor->seenOn)
			EXPECT_EQ (id, std::this_thread::get_id ());
		EXPECT_FALSE (f.editor->getFrame ()->getDirtyRect ().isEmpty ());
		EXPECT_EQ (f.handler.str (), "") << "a host change is not sent back";
		// Further ticks find nothing pending.
		loop.advance (100);
		EXPECT_EQ (f.editor->seen.size (), 2u) << "each change is applied once";

		// Changes on the UI thread itself still take effect at once.
		f.controller->setParamNormalized (100, 0.5);
		// The change is made on the UI thread, so the knob follows without a tick.
		EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.5f);
		EXPECT_EQ (f.editor->seen.size (), 3u);

		// A binding that goes while its change is pending is not touched: the knob's tag goes
		// to -1, which drops the binding of parameter 100.
		f.editor->seen.clear ();
		// Leaves a change of parameter 100 pending.
		std::thread again ([&] { f.controller->setParamNormalized (100, 0.1); });
		again.join ();
		// Retagging to -1 drops parameter 100's only binding before the tick comes.
		knob->setTag (-1);
		EXPECT_EQ (f.editor->getBoundControlCount (100), 0u);
		// The tick finds no binding for the pending change, so the knob keeps 0.5 and the editor
		// hears nothing.
		loop.advance (33);
		EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.5f);
		EXPECT_TRUE (f.editor->seen.empty ());

		// Nor after the editor closed.
		std::thread late ([&] { f.controller->setParamNormalized (102, 0.0); });
		// Leaves a change of Enable pending, after which the editor is closed.
		late.join ();
		// Closing removes the editor's timer from the loop, so the tick below finds nothing to
		// run.
		f.editor->removed ();
		EXPECT_EQ (loop.getNbTimers (), 0u) << "the editor's timer went with it";
		loop.advance (33);
		EXPECT_TRUE (f.editor->seen.empty ());
	}
	// The loop is removed only after the fixture's block has ended.
	RunLoop::clear (&loop);
}

// Editors come and go while the parameters stay: an editor opened after others released their
// bindings of the same parameters, or beside one that closes, or on a later controller, still
// hears a change on the UI thread at once and one from another thread on its next timer tick,
// and an editor that went hears neither.
TEST (Binding, ChangesReachAnEditorOpenedAfterOthersWent)
{
	// An editor opened while or after another closes, possibly on a newer controller, still gets
	// changes at once on the UI thread and on the next tick from other threads, and the closed
	// editor gets none.
	struct Case
	{
		const char* name;
		bool firstStaysOpen;    // the first editor is still open when the second opens
		bool newController;     // the second editor is on a controller of its own, made later
	};
	const Case cases[] = {
	    {"the first editor closed before the second opens", false, false},
	    {"the first editor closes while the second is open", true, false},
	    {"the second editor on a later controller", false, true},
	};
	const std::string file = kDataDir + "/test.uidesc";
	for (const auto& k : cases)
	{
		ManualRunLoop loop;
		RunLoop::set (&loop);
		{
			// Held by unique_ptr so the case can destroy it in the middle of the test.
			auto first = std::make_unique<Fixture> ();
			ASSERT_TRUE (first->attach ()) << k.name;
			// This change reaches the first editor, so the mechanism it uses is in place before
			// that editor goes.
			first->controller->setParamNormalized (100, 0.2); // bound and heard: its relay is in use
			ASSERT_EQ (first->editor->seen.size (), 1u) << k.name;
			TestEditor* firstEditor = first->editor;
			// The extra reference keeps the first editor alive past removed() and its fixture's
			// destruction, so its seen list can still be read; it is released at the end of the
			// block.
			firstEditor->addRef (); // kept to see that it hears nothing once gone

			TestController* controller = first->controller;
			TestEditor* second = nullptr;
			int parent = 0;
			// The second editor is built on whichever controller the case uses at the moment the
			// lambda runs.
			auto openSecond = [&] {
				second = new TestEditor (controller, "view", file.c_str ());
				// A failed ASSERT here returns from the lambda, not from the test.
				ASSERT_EQ (second->attached (&parent, Vst::kPlatformTypeOffscreen), kResultTrue) << k.name;
			};
			if (k.firstStaysOpen)
				openSecond ();
			// The first editor closes either after the second opened or before it, depending on
			// the case.
			first->editor->removed ();
			std::unique_ptr<Fixture> later;
			if (k.newController)
			{
				// Destroys the first fixture and its controller before a new fixture brings a
				// later controller.
				first.reset ();
				later = std::make_unique<Fixture> ();
				controller = later->controller;
			}
			// In the other cases the second editor opens only after the first closed.
			if (!second)
				openSecond ();
			ASSERT_NE (second, nullptr);
			// Clears whatever the first editor recorded earlier, so anything found in it later
			// came after it closed.
			firstEditor->seen.clear ();

			auto* root = dynamic_cast<CViewContainer*> (second->getFrame ()->getView (0));
			ASSERT_NE (root, nullptr);
			// Only the root's direct children are searched, and the last tag-100 knob among them
			// is kept.
			CKnob* secondKnob = nullptr;
			for (const auto& v : root->getChildren ())
				if (auto c = v.cast<CKnob> (); c && c->getTag () == 100)
					secondKnob = c;
			ASSERT_NE (secondKnob, nullptr) << k.name;

			// A change made on the UI thread reaches the knob at once.
			controller->setParamNormalized (100, 0.5);
			EXPECT_FLOAT_EQ (secondKnob->getValueNormalized (), 0.5f) << k.name << ": at once on the UI thread";
			EXPECT_EQ (second->seen, (std::vector<std::pair<int32_t, bool>> {{100, false}})) << k.name;

			// A change from another thread waits for the next tick.
			std::thread host ([&] { controller->setParamNormalized (100, 0.75); });
			host.join ();
			EXPECT_FLOAT_EQ (secondKnob->getValueNormalized (), 0.5f) << k.name << ": not on the host's thread";
			// The tick applies the 0.75, and the second notification is again not marked as
			// editing.
			loop.advance (33);
			EXPECT_FLOAT_EQ (secondKnob->getValueNormalized (), 0.75f) << k.name << ": on the next tick";
			EXPECT_EQ (second->seen, (std::vector<std::pair<int32_t, bool>> {{100, false}, {100, false}})) << k.name;
			for (const auto& id : second->seenOn)
				EXPECT_EQ (id, std::this_thread::get_id ()) << k.name;
			EXPECT_TRUE (firstEditor->seen.empty ()) << k.name << ": the editor that went hears nothing";

			// The second editor is closed and released, then the extra reference on the first
			// editor is dropped; the fixtures go when the block ends.
			second->removed ();
			second->release ();
			firstEditor->release ();
		}
		// Each case installs its own manual loop and removes it here.
		RunLoop::clear (&loop);
	}
}

// A host thread that keeps changing parameters while the UI thread applies them: the views end
// at the last values.
TEST (Binding, ChangesWhileTheUIThreadAppliesEndAtTheLastValues)
{
	// The fixture lives in the inner block, so the editor goes before the loop is removed.
	ManualRunLoop loop;
	RunLoop::set (&loop);
	{
		Fixture f;
		ASSERT_TRUE (f.attach ());
		auto* knob = f.find<CKnob> (100);
		ASSERT_NE (knob, nullptr);
		// The host thread spins until go is set, so its changes overlap the ticks below.
		std::atomic<bool> go {false};
		std::thread host ([&] {
			while (!go.load ())
				std::this_thread::yield ();
			// Odd i changes Gain (100), even i Attack (177), with value (i % 10) / 10. The final
			// call, i = 500, goes to 177.
			for (int i = 0; i <= 500; ++i)
				f.controller->setParamNormalized (i % 2 ? 100 : 177, (i % 10) / 10.);
		});
		// Fifty ticks run on this thread while the host thread may still be writing.
		go = true;
		for (int i = 0; i < 50; ++i)
			loop.advance (33);
		// After join() no change is still being written, and one more tick applies whatever is
		// pending.
		host.join ();
		loop.advance (33);
		// The last change of parameter 100 was i = 499: 0.9.
		EXPECT_FLOAT_EQ (knob->getValueNormalized (), 0.9f);
		f.editor->removed ();
	}
	RunLoop::clear (&loop);
}

// Moving the pointer onto a control with tooltip text shows that text once the loop's timers have
// run.
TEST (Editor, ShowsTooltips)
{
	// The tooltip's delay is driven by the manual loop's timers.
	ManualRunLoop loop;
	RunLoop::set (&loop);
	{
		Fixture f;
		ASSERT_TRUE (f.attach ());
		CFrame* frame = f.editor->getFrame ();
		EXPECT_TRUE (frame->tooltipsEnabled ());
		f.find<CKnob> (100)->setTooltipText ("Gain of the kick");
		CPoint p (50, 90);
		// No button is held, so this is a hover.
		frame->onMouseMoved (p, 0);
		// 500 ms of timers pass, and by then the tooltip is expected to be visible.
		loop.advance (500);
		EXPECT_EQ (frame->getVisibleTooltipText (), "Gain of the kick");
		f.editor->removed ();
		// Timers run after the editor closed; the fixture then goes before the loop is removed.
		loop.advance (1000);
	}
	RunLoop::clear (&loop);
}

// Hosts forward Space in any of three ways; a text field being typed into takes each as a space,
// and without one the host keeps the key (its transport).
TEST (Editor, SpaceFromTheHostTypesASpace)
{
	// Three ways of sending Space: the character, the character with the virtual key, or the
	// virtual key alone.
	struct Case
	{
		const char* name;
		char16 key;
		int16 keyCode;
	};
	// Each encoding has to end up as one space in a focused text field.
	const Case cases[] = {
	    {"the character alone", ' ', 0},
	    {"the character and the virtual key", ' ', VKEY_SPACE},
	    {"the virtual key alone", 0, VKEY_SPACE},
	};
	for (const auto& k : cases)
	{
		Fixture f;
		ASSERT_TRUE (f.attach ()) << k.name;
		// Before any text field has the focus, the key is refused, so the host keeps it.
		EXPECT_EQ (f.editor->onKeyDown (k.key, k.keyCode, 0), kResultFalse) << k.name << ": no text field";
		// Gives the text edit at (30, 150) the focus.
		f.mouse ("down", 60, 160);
		auto* edit = dynamic_cast<CTextEdit*> (f.editor->getFrame ()->getFocusView ());
		ASSERT_NE (edit, nullptr) << k.name;
		f.editor->onKeyDown (0, VKEY_END, 0);
		// With the text edit focused, the key is taken.
		EXPECT_EQ (f.editor->onKeyDown (k.key, k.keyCode, 0), kResultTrue) << k.name;
		f.editor->onKeyDown ('x', 0, 0);
		// The space landed between the existing "name" and the typed "x"; getEditText shows the
		// text while it is still being edited, and getText after Return shows the same.
		EXPECT_EQ (edit->getEditText (), "name x") << k.name;
		f.editor->onKeyDown (0, VKEY_RETURN, 0);
		EXPECT_EQ (edit->getText (), "name x") << k.name;
	}
}

} // namespace
