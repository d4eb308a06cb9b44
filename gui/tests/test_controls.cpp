// Controls as tables of event sequences and the listener calls they produce.
#include "helpers.h"

#include <sstream>

using namespace VSTGUI;
using namespace testing_helpers;

namespace {

// Logs listener calls: "begin", "end", "v=<value>[e]" (e while editing).
struct RecordingListener : IControlListener
{
	// Each entry is one listener call in arrival order. str joins them with single spaces, so an
	// empty list reads as the empty string that the "not handled" cases expect.
	std::vector<std::string> calls;
	// The value goes through the stream's default precision of six significant digits, so 5/6 is
	// logged as "0.833333". The trailing "e" records whether the control was inside a begin/end
	// pair when it reported.
	void valueChanged (CControl* c) override
	{
		std::ostringstream s;
		s << "v=" << c->getValue () << (c->isEditing () ? "e" : "");
		calls.push_back (s.str ());
	}
	void controlBeginEdit (CControl*) override { calls.push_back ("begin"); }
	void controlEndEdit (CControl*) override { calls.push_back ("end"); }
	// A separator goes only before the second and later calls, e.g. {"begin", "v=1e", "end"}
	// becomes "begin v=1e end".
	std::string str () const
	{
		std::string s;
		for (const auto& c : calls)
			s += (s.empty () ? "" : " ") + c;
		return s;
	}
};

// Each event stands for one frame call. The modifier variants all keep the left button in the
// mask.
enum class Ev { Down, RightDown, CtrlDown, AltDown, ShiftMove, Move, Up, Cancel };
struct Step
{
	// The coordinates are frame coordinates. Cancel ignores them.
	Ev ev;
	CCoord x, y;
};

// Replays the steps in order through the frame, not the control, so hit testing, mouse capture and
// the frame's handling of a second down all take part. Each step gets a fresh point because the
// mouse handlers take it by non-const reference. Up is always sent with the left button, also
// after RightDown.
void run (CFrame* frame, const std::vector<Step>& steps)
{
	for (const auto& s : steps)
	{
		CPoint p (s.x, s.y);
		switch (s.ev)
		{
			case Ev::Down: frame->onMouseDown (p, kLButton); break;
			case Ev::RightDown: frame->onMouseDown (p, kRButton); break;
			case Ev::CtrlDown: frame->onMouseDown (p, kLButton | kControl); break;
			case Ev::AltDown: frame->onMouseDown (p, kLButton | kAlt); break;
			case Ev::Move: frame->onMouseMoved (p, kLButton); break;
			case Ev::ShiftMove: frame->onMouseMoved (p, kLButton | kShift); break;
			case Ev::Up: frame->onMouseUp (p, kLButton); break;
			case Ev::Cancel: frame->onMouseCancel (); break;
		}
	}
}

//------------------------------------------------------------------------
struct ButtonCase
{
	const char* name;
	CTextButton::Style style;
	// Applied before the button joins the frame; the expected logs all start with "begin" or are
	// empty, so this setting is never reported.
	float initial;
	std::vector<Step> steps;
	// The exact listener log for the whole sequence, compared as one string.
	const char* expected;
	// Read after the last step, and it can differ from the log: in the second kick case the value
	// is already 1 at the down, yet nothing is reported before the release.
	float finalValue;
};

// The button sits at (10,10,60,30).
TEST (TextButton, EventSequences)
{
	// Kick cases expect the value to go to 1 at the down without a report, and to report 1 then 0
	// only when the release lands inside. A release outside logs nothing between begin and end,
	// but moving back in before the release still counts. On-off buttons report the toggled value
	// once, at a release inside. In the last case the second down first closes the open edit with
	// "end" and then starts a new one, so only the second click toggles.
	const ButtonCase cases[] = {
	    {"kick: press and release inside", CTextButton::kKickStyle, 0, {{Ev::Down, 20, 20}, {Ev::Up, 20, 20}},
	     "begin v=1e v=0e end", 0},
	    {"kick: nothing before the release", CTextButton::kKickStyle, 0, {{Ev::Down, 20, 20}, {Ev::Move, 25, 20}},
	     "begin", 1},
	    {"kick: release outside changes nothing", CTextButton::kKickStyle, 0,
	     {{Ev::Down, 20, 20}, {Ev::Move, 90, 90}, {Ev::Up, 90, 90}}, "begin end", 0},
	    {"kick: out and back in counts", CTextButton::kKickStyle, 0,
	     {{Ev::Down, 20, 20}, {Ev::Move, 90, 90}, {Ev::Move, 30, 20}, {Ev::Up, 30, 20}}, "begin v=1e v=0e end", 0},
	    {"on-off: off to on", CTextButton::kOnOffStyle, 0, {{Ev::Down, 20, 20}, {Ev::Up, 20, 20}}, "begin v=1e end", 1},
	    {"on-off: on to off", CTextButton::kOnOffStyle, 1, {{Ev::Down, 20, 20}, {Ev::Up, 20, 20}}, "begin v=0e end", 0},
	    {"on-off: release outside changes nothing", CTextButton::kOnOffStyle, 0,
	     {{Ev::Down, 20, 20}, {Ev::Up, 70, 20}}, "begin end", 0},
	    {"right button is not handled", CTextButton::kKickStyle, 0, {{Ev::RightDown, 20, 20}, {Ev::Up, 20, 20}}, "", 0},
	    {"cancel restores the value", CTextButton::kOnOffStyle, 0, {{Ev::Down, 20, 20}, {Ev::Cancel, 0, 0}},
	     "begin end", 0},
	    {"two clicks, two toggles", CTextButton::kOnOffStyle, 0,
	     {{Ev::Down, 20, 20}, {Ev::Up, 20, 20}, {Ev::Down, 20, 20}, {Ev::Up, 20, 20}}, "begin v=1e end begin v=0e end", 0},
	    {"a second down without an up cancels the first", CTextButton::kOnOffStyle, 0,
	     {{Ev::Down, 20, 20}, {Ev::Down, 20, 20}, {Ev::Up, 20, 20}}, "begin end begin v=1e end", 1},
	};
	// Each case gets a fresh listener, frame and button, so no edit state carries over between
	// rows.
	for (const auto& k : cases)
	{
		RecordingListener listener;
		auto frame = owned (makeFrame (100, 100));
		// The button is created with new and added to the frame. The test keeps only a raw pointer
		// to read the value afterwards. Tag 5 and the title play no part in the checks.
		auto* button = new CTextButton (CRect (10, 10, 60, 30), &listener, 5, "OK", k.style);
		button->setValue (k.initial);
		frame->addView (button);
		run (frame, k.steps);
		// The case name is streamed into the failure message to tell the table rows apart.
		EXPECT_EQ (listener.str (), k.expected) << k.name;
		EXPECT_EQ (button->getValue (), k.finalValue) << k.name;
	}
}

// A 60 x 24 button at (10,10) with a 2-point red frame and a blue fill: the outline runs half a
// frame width inside, on (11,11)-(69,33). With radius 8 the top-left corner arc is centred on
// (19,19): (11.5,11.5) lies 10.6 points from it (outside), (13.5,13.5) 7.8 points (on the frame,
// which covers 7 to 9), (15.5,15.5) 4.9 points (inside). Square corners put the first on the
// frame and the second inside.
TEST (TextButton, RoundRadiusRoundsFrameAndFill)
{
	struct Probe
	{
		CCoord x, y;
		CColor colour;
	};
	struct Case
	{
		const char* name;
		CCoord radius;
		double zoom;
		std::vector<Probe> probes;
	};
	const CColor white = kWhiteCColor, red = kRedCColor, blue = kBlueCColor;
	// These probes lie away from the corners and hold for every radius. (40.5,10.5) and (10.5,22)
	// sit in the 2-point frame band along the top and left edges, which covers 10 to 12. The other
	// two sit in the fill.
	const std::vector<Probe> both = {{40.5, 10.5, red}, {40.5, 22., blue}, {15.5, 15.5, blue}, {10.5, 22., red}};
	std::vector<Probe> rounded = both, square = both;
	// The bottom-right arc is centred on (61,25). (68.8,32.8) lies about 11 points from it, past
	// the frame's outer edge at 9, so it stays white like the other two corner probes.
	rounded.insert (rounded.end (), {{11.2, 11.2, white}, {13.5, 13.5, red}, {68.8, 32.8, white}, {11.2, 32.8, white}});
	// With square corners the same corner points fall on the frame band, and (13.5,13.5) falls
	// inside the fill.
	square.insert (square.end (), {{11.2, 11.2, red}, {13.5, 13.5, blue}, {68.8, 32.8, red}, {11.2, 32.8, red}});
	const Case cases[] = {
	    {"radius 8", 8., 1., rounded},
	    {"radius 8, zoom 2", 8., 2., rounded},
	    {"radius 8, zoom 0.65", 8., 0.65, {{40.5, 22., blue}, {11.2, 11.2, white}, {68.8, 32.8, white}}},
	    {"square corners", 0., 1., square},
	    {"square corners, zoom 2", 0., 2., square},
	};
	// The zoom is passed both to the render and to the probe, so one set of view coordinates
	// serves every zoom. The zoom 0.65 row checks only the fill centre and two corner points.
	for (const auto& k : cases)
	{
		auto frame = owned (makeFrame (100, 60));
		// Null listener and tag -1: only the drawing is checked here.
		auto* button = new CTextButton (CRect (10, 10, 70, 34), nullptr, -1, "");
		button->setRoundRadius (k.radius);
		button->setFrameWidth (2.);
		button->setFrameColor (red);
		// A gradient with the same colour at both ends paints a uniform blue fill, so every inside
		// probe expects one colour.
		button->setGradient (owned (new CGradient (blue, blue)));
		frame->addView (button);
		auto image = renderView (frame, k.zoom);
		// ASSERT ends the case here if rendering failed, because the probes below dereference the
		// image.
		ASSERT_NE (image, nullptr);
		for (const auto& p : k.probes)
			EXPECT_TRUE (colorNear (probe (*image, p.x, p.y, k.zoom), p.colour, 40))
			    << k.name << " at (" << p.x << ", " << p.y << ")";
	}

	// Fill and frame follow the same outline: four corner arcs, or one rectangle.
	for (CCoord radius : {8., 0.})
	{
		// Drawn straight into a recording context without a frame. Only the recorded path elements
		// matter.
		CTextButton button (CRect (10, 10, 70, 34), nullptr, -1, "");
		button.setRoundRadius (radius);
		button.setFrameWidth (2.);
		RecordingDrawContext context (CRect (0, 0, 100, 60));
		button.draw (&context);
		// The fill is recorded as one gradient path and the frame as one plain stroked path.
		const auto fills = context.callsOf (RecordingDrawContext::Op::PathGradient);
		const auto frames = context.callsOf (RecordingDrawContext::Op::Path);
		ASSERT_EQ (fills.size (), 1u) << radius;
		ASSERT_EQ (frames.size (), 1u) << radius;
		EXPECT_EQ (frames[0].pathMode, CDrawContext::kPathStroked) << radius;
		const auto& elements = fills[0].path;
		// Equal element counts, together with the arc count below, show that fill and frame share
		// one outline.
		ASSERT_EQ (elements.size (), frames[0].path.size ()) << radius;
		const auto arcs = std::count_if (elements.begin (), elements.end (), [] (const auto& e) {
			return e.type == CGraphicsPath::Element::Arc;
		});
		EXPECT_EQ (arcs, radius > 0. ? 4 : 0) << radius;
		// With radius 0 the outline is a single rectangle, inset by half the 2-point frame width:
		// (10+1, 10+1, 70-1, 34-1) = (11,11,69,33). With radius 8 the second element is the
		// top-right arc. Its bounding box is 2 × 8 = 16 points square in the outline's corner:
		// right 69, left 69 − 16 = 53, top 11, bottom 27.
		if (radius == 0.)
		{
			ASSERT_EQ (elements.size (), 1u);
			EXPECT_EQ (elements[0].type, CGraphicsPath::Element::Rect);
			EXPECT_EQ (elements[0].rect, CRect (11, 11, 69, 33));
		}
		else
			EXPECT_EQ (elements[1].rect, CRect (53, 11, 69, 27)) << "top-right corner, 16 points across";
		// The gradient runs from the outline's top to its bottom.
		EXPECT_EQ (fills[0].p1, CPoint (11, 11)) << radius;
		EXPECT_EQ (fills[0].p2, CPoint (11, 33)) << radius;
	}
}

TEST (Control, EditingIsACounterAndTagChangesAreAnnounced)
{
	// Adds tag notifications to the recording listener. "will" logs the tag before the change and
	// "did" the tag after it.
	struct TagListener : RecordingListener
	{
		void controlTagWillChange (CControl* c) override { calls.push_back ("will" + std::to_string (c->getTag ())); }
		void controlTagDidChange (CControl* c) override { calls.push_back ("did" + std::to_string (c->getTag ())); }
	} listener;
	CControl control (CRect (0, 0, 10, 10), &listener, 3);
	// Edits nest as a counter: two begins need two ends. Only the first begin and the last end
	// reach the listener, so the log holds a single "begin" and a single "end".
	control.beginEdit ();
	control.beginEdit ();
	EXPECT_TRUE (control.isEditing ());
	control.endEdit ();
	EXPECT_TRUE (control.isEditing ());
	control.endEdit ();
	EXPECT_FALSE (control.isEditing ());
	control.endEdit (); // unbalanced end does nothing
	// The second setTag with the same value announces nothing, so the log ends with one "will3
	// did7" pair.
	control.setTag (7);
	control.setTag (7);
	EXPECT_EQ (listener.str (), "begin end will3 did7");
	// value, range and normalized value
	control.setMin (10);
	control.setMax (30);
	// Normalized 0.25 over the range 10..30 gives 10 + 0.25 × 20 = 15.
	control.setValueNormalized (0.25f);
	EXPECT_FLOAT_EQ (control.getValue (), 15);
	control.setValue (99);
	EXPECT_FLOAT_EQ (control.getValue (), 30) << "values stay inside the range";
	// Min and max are now both 10, and the normalized value of this empty span reads 0.
	control.setMax (10);
	EXPECT_FLOAT_EQ (control.getValueNormalized (), 0) << "an empty range reads as 0";
}

//------------------------------------------------------------------------
struct KnobCase
{
	const char* name;
	// One of kCircularMode, kLinearMode or kRelativCircularMode. Alt at the down swaps circular
	// and linear dragging for that drag only.
	int32_t mode;
	float initial;
	// Linear drags cover the range in 200 points. 20 points up adds 0.1 (0.5 to 0.6), and 20 more
	// to the right adds another 0.1. With Shift the same 20 points add a tenth as much: 0.51. Once
	// the value is clamped at 1, the next move changes nothing and is not logged. A circular knob
	// with Alt at the centre drags linearly: 40 points up gives 0.5 + 0.2 = 0.7.
	std::vector<Step> steps;
	// Relative circular moves by the angle turned since the down; 90 degrees is 1/3. In the clamp
	// case the turns from 0.9 are +90, +90, −90 and −90. The running sums 1.233, 1.567 and 1.233
	// all clamp to 1, only the first is logged, and the final sum returns to 0.9. A step through
	// the centre has no angle, so top, then centre, then right counts as the 90 degrees from top
	// to right: 0.25 + 0.333333.
	const char* expected;
};

// Knob at (0,0,100,100), centre (50,50), 135..405 degrees, linear range 200 points.
TEST (Knob, EventSequences)
{
	// With y pointing down, the knob's angles put the top at 270 degrees, the right at 360, the
	// left at 180 and the bottom at 450, inside the gap outside 135..405. A circular down at the
	// top gives (270 − 135) / 270 = 0.5. The right gives 225 / 270 = 0.833333 and the left 45 /
	// 270 = 0.166667. The repeated move is not logged. (45,95) lies at about 96 degrees, nearer
	// 135, so 0. (55,95) lies near 444, nearer 405, so 1.
	const KnobCase cases[] = {
	    {"circular: the down jumps to the pointer", kCircularMode, 0, {{Ev::Down, 50, 10}, {Ev::Up, 50, 10}},
	     "begin v=0.5e end"},
	    {"circular: one call per drag step", kCircularMode, 0,
	     {{Ev::Down, 50, 10}, {Ev::Move, 90, 50}, {Ev::Move, 90, 50}, {Ev::Move, 10, 50}, {Ev::Up, 10, 50}},
	     "begin v=0.5e v=0.833333e v=0.166667e end"},
	    {"circular: the gap at the bottom snaps to the nearer end", kCircularMode, 0.5,
	     {{Ev::Down, 45, 95}, {Ev::Move, 55, 95}, {Ev::Up, 55, 95}}, "begin v=0e v=1e end"},
	    {"linear: up and right raise the value", kLinearMode, 0.5,
	     {{Ev::Down, 50, 50}, {Ev::Move, 50, 30}, {Ev::Move, 70, 30}, {Ev::Up, 70, 30}}, "begin v=0.6e v=0.7e end"},
	    {"linear: clamped at the ends", kLinearMode, 0.9, {{Ev::Down, 50, 50}, {Ev::Move, 50, -500}, {Ev::Move, 50, -600},
	                                                       {Ev::Up, 50, -600}},
	     "begin v=1e end"},
	    {"linear: the fine-step modifier divides the speed", kLinearMode, 0.5,
	     {{Ev::Down, 50, 50}, {Ev::ShiftMove, 50, 30}, {Ev::Up, 50, 30}}, "begin v=0.51e end"},
	    {"circular mode, Alt drags linearly", kCircularMode, 0.5,
	     {{Ev::AltDown, 50, 50}, {Ev::Move, 50, 10}, {Ev::Up, 50, 10}}, "begin v=0.7e end"},
	    {"linear mode, Alt drags circularly: the down jumps", kLinearMode, 0,
	     {{Ev::AltDown, 50, 10}, {Ev::Up, 50, 10}}, "begin v=0.5e end"},
	    // Relative circular: 90 degrees turned are a third of the 270-degree range.
	    {"relative circular: the down alone changes nothing", kRelativCircularMode, 0.25,
	     {{Ev::Down, 50, 10}, {Ev::Up, 50, 10}}, "begin end"},
	    {"relative circular: the value moves by the angle turned", kRelativCircularMode, 0.25,
	     {{Ev::Down, 50, 10}, {Ev::Move, 90, 50}, {Ev::Move, 50, 90}, {Ev::Up, 50, 90}},
	     "begin v=0.583333e v=0.916667e end"},
	    {"relative circular: turning back", kRelativCircularMode, 0.75,
	     {{Ev::Down, 90, 50}, {Ev::Move, 50, 10}, {Ev::Up, 50, 10}}, "begin v=0.416667e end"},
	    {"relative circular: clamped at the end, through the gap no jump, back by what was turned",
	     kRelativCircularMode, 0.9,
	     {{Ev::Down, 90, 50}, {Ev::Move, 50, 90}, {Ev::Move, 10, 50}, {Ev::Move, 50, 90}, {Ev::Move, 90, 50},
	      {Ev::Up, 90, 50}},
	     "begin v=1e v=0.9e end"},
	    {"relative circular: the centre has no angle", kRelativCircularMode, 0.25,
	     {{Ev::Down, 50, 50}, {Ev::Move, 50, 10}, {Ev::Move, 50, 50}, {Ev::Move, 90, 50}, {Ev::Up, 90, 50}},
	     "begin v=0.583333e end"},
	    {"relative circular, Alt drags linearly", kRelativCircularMode, 0.5,
	     {{Ev::AltDown, 50, 50}, {Ev::Move, 50, 10}, {Ev::Up, 50, 10}}, "begin v=0.7e end"},
	    {"relative circular: cancel returns to the value at the down", kRelativCircularMode, 0.25,
	     {{Ev::Down, 50, 10}, {Ev::Move, 90, 50}, {Ev::Cancel, 0, 0}}, "begin v=0.583333e v=0.25e end"},
	    {"control-click sets the default", kLinearMode, 0.9, {{Ev::CtrlDown, 50, 50}, {Ev::Move, 50, 10}, {Ev::Up, 50, 10}},
	     "begin v=0.25e end"},
	    {"cancel returns to the value at the down", kLinearMode, 0.5,
	     {{Ev::Down, 50, 50}, {Ev::Move, 50, 30}, {Ev::Cancel, 0, 0}}, "begin v=0.6e v=0.5e end"},
	    {"right button is not handled", kLinearMode, 0.5, {{Ev::RightDown, 50, 50}, {Ev::Move, 50, 30}}, ""},
	    {"a second down without an up cancels the first", kLinearMode, 0.5,
	     {{Ev::Down, 50, 50}, {Ev::Move, 50, 30}, {Ev::Down, 50, 50}, {Ev::Up, 50, 50}}, "begin v=0.6e v=0.5e end begin end"},
	};
	// Each case gets its own frame and knob. The frame is larger than the knob, and moves far
	// outside it, such as y = −500, still reach the knob during the drag.
	for (const auto& k : cases)
	{
		RecordingListener listener;
		auto frame = owned (makeFrame (200, 200));
		// Null bitmaps and tag 1: only the listener log is checked.
		auto* knob = new CKnob (CRect (0, 0, 100, 100), &listener, 1, nullptr, nullptr);
		knob->setKnobMode (k.mode);
		// Control-click sets this default. The drag after it leaves the value alone, so the log
		// shows only "v=0.25e".
		knob->setDefaultValue (0.25f);
		// Cancel, and a second down before an up, restore the value held at the down and report it
		// before "end".
		knob->setValue (k.initial);
		frame->addView (knob);
		run (frame, k.steps);
		EXPECT_EQ (listener.str (), k.expected) << k.name;
	}
}

// Without a frame in between (a platform that loses an up): the edit must not nest.
TEST (Control, ADownDuringTheirOwnMouseEditIsIgnored)
{
	struct Case
	{
		const char* name;
		bool knob;
		const char* expected;
	};
	// For the text button the first down starts the edit and the second is ignored rather than
	// nested, so the up toggles once. The linear knob gets no move between down and up, so only
	// begin and end are logged.
	const Case cases[] = {
	    {"text button", false, "begin v=1e end"},
	    {"knob", true, "begin end"},
	};
	for (const auto& k : cases)
	{
		RecordingListener listener;
		SharedPointer<CControl> control;
		if (k.knob)
		{
			// The SharedPointer takes its own reference to the raw pointer, which keeps the
			// control alive after the temporary owner is gone.
			auto knob = makeOwned<CKnob> (CRect (0, 0, 100, 100), &listener, 1, nullptr, nullptr);
			knob->setKnobMode (kLinearMode);
			control = knob.get ();
		}
		else
			control = makeOwned<CTextButton> (CRect (0, 0, 100, 100), &listener, 1, "OK", CTextButton::kOnOffStyle).get ();
		// The handlers take the point by non-const reference, so it is reset before each call to
		// keep all three calls at (50,50).
		CPoint p (50, 50);
		control->onMouseDown (p, kLButton);
		p = CPoint (50, 50);
		control->onMouseDown (p, kLButton);
		p = CPoint (50, 50);
		control->onMouseUp (p, kLButton);
		// Editing is over after the single up, which shows that the ignored down added no second
		// begin.
		EXPECT_FALSE (control->isEditing ()) << k.name;
		EXPECT_EQ (listener.str (), k.expected) << k.name;
	}
}

TEST (Knob, CoronaFromTheCentreCoversTheValueSide)
{
	struct Case
	{
		float value;
		double start, end;
	};
	// 135..405 degrees: the centre is at 270.
	const Case cases[] = {
	    {0.f, 135., 270.}, {0.25f, 202.5, 270.}, {0.5f, 270., 270.}, {0.75f, 270., 337.5}, {1.f, 270., 405.},
	};
	// kSkipHandleDrawing leaves the corona as the only arc. With kCoronaFromCenter the arc runs
	// between the value's angle and the 270-degree centre, with start ≤ end. For example, 0.25
	// gives 135 + 0.25 × 270 = 202.5 to 270, and 0.75 gives 270 to 337.5.
	for (const auto& k : cases)
	{
		CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, nullptr, CPoint (),
		            CKnob::kCoronaDrawing | CKnob::kCoronaFromCenter | CKnob::kSkipHandleDrawing);
		knob.setValue (k.value);
		RecordingDrawContext context (CRect (0, 0, 40, 40));
		knob.draw (&context);
		auto arcs = context.callsOf (RecordingDrawContext::Op::Arc);
		ASSERT_EQ (arcs.size (), 1u) << k.value;
		EXPECT_NEAR (arcs[0].startAngle, k.start, 1e-4) << k.value;
		EXPECT_NEAR (arcs[0].endAngle, k.end, 1e-4) << k.value;
	}
}

TEST (Knob, DrawStyleFlagsAndAngles)
{
	EXPECT_EQ (CKnob::kCoronaLineDashDot, 0x10);
	CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, nullptr, CPoint (), CKnob::kCoronaDrawing | CKnob::kCoronaLineDashDot);
	// Clearing the dash-dot bit with a mask leaves exactly kCoronaDrawing, which shows the getter
	// returns what setDrawStyle stored.
	knob.setDrawStyle (knob.getDrawStyle () & ~CKnob::kCoronaLineDashDot);
	EXPECT_EQ (knob.getDrawStyle (), CKnob::kCoronaDrawing);
	// Value 0 maps to 135 and value 1 to 135 + 270 = 405.
	EXPECT_DOUBLE_EQ (knob.angleForValue (0.f), 135.);
	EXPECT_DOUBLE_EQ (knob.angleForValue (1.f), 405.);
	RecordingDrawContext context (CRect (0, 0, 40, 40));
	knob.setValue (0.5f);
	// Without kCoronaFromCenter the corona runs from the range start, 135, to the value's angle,
	// 270 at 0.5.
	knob.draw (&context);
	auto arcs = context.callsOf (RecordingDrawContext::Op::Arc);
	ASSERT_EQ (arcs.size (), 1u);
	EXPECT_EQ (arcs[0].startAngle, 135.);
	EXPECT_EQ (arcs[0].endAngle, 270.);
}

TEST (Knob, DrawStyleBitsHaveVSTGUIsValues)
{
	// kLegacyHandleLineDrawing is 0, so a style with no handle bit draws the line handle, as the
	// "style 0" row below expects.
	EXPECT_EQ (CKnob::kLegacyHandleLineDrawing, 0);
	EXPECT_EQ (CKnob::kHandleCircleDrawing, 0x01);
	EXPECT_EQ (CKnob::kCoronaDrawing, 0x02);
	EXPECT_EQ (CKnob::kCoronaFromCenter, 0x04);
	EXPECT_EQ (CKnob::kCoronaInverted, 0x08);
	EXPECT_EQ (CKnob::kCoronaLineDashDot, 0x10);
	EXPECT_EQ (CKnob::kCoronaOutline, 0x20);
	EXPECT_EQ (CKnob::kCoronaLineCapButt, 0x40);
	EXPECT_EQ (CKnob::kSkipHandleDrawing, 0x80);
}

// A 40 x 40 knob at value 0.25 with line width 4 and corona inset 2: the corona runs on the
// circle (2,2)-(38,38), 0.25 of the 135..405 degree range ends at 202.5 degrees, and the outline
// is 4 + 2 wide; with square ends it reaches 2/40 radians (2.8648 degrees) past either end.
TEST (Knob, EachDrawStyleDrawsItsParts)
{
	struct Arc
	{
		double start, end, width;
		CLineStyle::LineCap cap;
		CLineStyle::CoordVector dashes;
		CColor colour;
	};
	struct Case
	{
		const char* name;
		int32_t style;
		std::vector<Arc> arcs;
		// Expected counts of handle line calls (handle plus shadow makes 2) and of circle handles.
		size_t lines, ellipses;
	};
	const CColor corona = kRedCColor, shadow = kBlueCColor;
	constexpr auto round = CLineStyle::kLineCapRound;
	constexpr auto butt = CLineStyle::kLineCapButt;
	constexpr int32_t skip = CKnob::kSkipHandleDrawing;
	// Inverted runs from the value to the end (202.5 to 405). Inverted from the centre mirrors
	// that: 270 to 270 + (270 − 202.5) = 337.5. Dash-dot sets dashes {1, 2} only together with the
	// butt cap; alone it leaves a solid line with round caps. The outline spans the whole 135..405
	// in the shadow colour, 4 + 2 = 6 wide, and comes before the corona.
	const Case cases[] = {
	    {"style 0: a line handle and its shadow", CKnob::kLegacyHandleLineDrawing, {}, 2, 0},
	    {"circle handle", CKnob::kHandleCircleDrawing, {}, 0, 1},
	    {"handle skipped: nothing", skip, {}, 0, 0},
	    {"plain corona", CKnob::kCoronaDrawing | skip, {{135, 202.5, 4, round, {}, corona}}, 0, 0},
	    {"corona under a line handle", CKnob::kCoronaDrawing, {{135, 202.5, 4, round, {}, corona}}, 2, 0},
	    {"corona with a circle handle", CKnob::kCoronaDrawing | CKnob::kHandleCircleDrawing,
	     {{135, 202.5, 4, round, {}, corona}}, 0, 1},
	    {"from the centre", CKnob::kCoronaDrawing | CKnob::kCoronaFromCenter | skip,
	     {{202.5, 270, 4, round, {}, corona}}, 0, 0},
	    {"inverted: from the value to the end", CKnob::kCoronaDrawing | CKnob::kCoronaInverted | skip,
	     {{202.5, 405, 4, round, {}, corona}}, 0, 0},
	    {"inverted from the centre: the mirror side",
	     CKnob::kCoronaDrawing | CKnob::kCoronaFromCenter | CKnob::kCoronaInverted | skip,
	     {{270, 337.5, 4, round, {}, corona}}, 0, 0},
	    {"dash-dot takes the butt cap to show", CKnob::kCoronaDrawing | CKnob::kCoronaLineDashDot | skip,
	     {{135, 202.5, 4, round, {}, corona}}, 0, 0},
	    {"dash-dot with the butt cap",
	     CKnob::kCoronaDrawing | CKnob::kCoronaLineDashDot | CKnob::kCoronaLineCapButt | skip,
	     {{135, 202.5, 4, butt, {1., 2.}, corona}}, 0, 0},
	    {"butt cap", CKnob::kCoronaDrawing | CKnob::kCoronaLineCapButt | skip, {{135, 202.5, 4, butt, {}, corona}}, 0, 0},
	    {"outline alone: the whole range", CKnob::kCoronaOutline | skip, {{135, 405, 6, round, {}, shadow}}, 0, 0},
	    {"outline under the corona", CKnob::kCoronaOutline | CKnob::kCoronaDrawing | skip,
	     {{135, 405, 6, round, {}, shadow}, {135, 202.5, 4, round, {}, corona}}, 0, 0},
	    {"outline with butt cap reaches past the ends", CKnob::kCoronaOutline | CKnob::kCoronaLineCapButt | skip,
	     {{132.1352, 407.8648, 6, butt, {}, shadow}}, 0, 0},
	};
	for (const auto& k : cases)
	{
		CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, nullptr, CPoint (), k.style);
		knob.setValue (0.25f);
		knob.setHandleLineWidth (4.);
		// Inset 2 puts the arc's rectangle at (2,2,38,38) within the 40 × 40 knob for every case.
		knob.setCoronaInset (2.);
		knob.setCoronaColor (corona);
		knob.setColorShadowHandle (shadow);
		RecordingDrawContext context (CRect (0, 0, 40, 40));
		knob.draw (&context);
		const auto arcs = context.callsOf (RecordingDrawContext::Op::Arc);
		ASSERT_EQ (arcs.size (), k.arcs.size ()) << k.name;
		for (size_t i = 0; i < arcs.size (); ++i)
		{
			const auto& got = arcs[i];
			const auto& want = k.arcs[i];
			EXPECT_NEAR (got.startAngle, want.start, 1e-3) << k.name << " arc " << i;
			EXPECT_NEAR (got.endAngle, want.end, 1e-3) << k.name << " arc " << i;
			EXPECT_EQ (got.rect, CRect (2, 2, 38, 38)) << k.name << " arc " << i;
			EXPECT_DOUBLE_EQ (got.state.lineWidth, want.width) << k.name << " arc " << i;
			EXPECT_EQ (got.state.lineStyle.getLineCap (), want.cap) << k.name << " arc " << i;
			EXPECT_EQ (got.state.lineStyle.getDashLengths (), want.dashes) << k.name << " arc " << i;
			EXPECT_EQ (got.state.frameColor, want.colour) << k.name << " arc " << i;
			EXPECT_EQ (got.style, kDrawStroked) << k.name << " arc " << i;
		}
		EXPECT_EQ (context.callsOf (RecordingDrawContext::Op::Line).size (), k.lines) << k.name;
		EXPECT_EQ (context.callsOf (RecordingDrawContext::Op::Ellipse).size (), k.ellipses) << k.name;
		// After drawing, the context is back to a solid line, so the knob's dashes and caps do not
		// carry over to later drawing.
		EXPECT_EQ (context.getLineStyle (), kLineSolid) << k.name << ": the knob's line style stays with it";
	}
}

// The handle's tip is 20 - 3 = 17 points from the centre of a 40 x 40 knob, at 202.5 degrees
// for the value 0.25: (4.2940, 13.4944).
TEST (Knob, HandlesSitAtTheValue)
{
	const CPoint tip (4.294048, 13.494382);
	{
		CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, nullptr, CPoint (), CKnob::kLegacyHandleLineDrawing);
		knob.setValue (0.25f);
		knob.setHandleLineWidth (3.);
		knob.setColorHandle (kGreenCColor);
		knob.setColorShadowHandle (kBlueCColor);
		RecordingDrawContext context (CRect (0, 0, 40, 40));
		knob.draw (&context);
		const auto lines = context.callsOf (RecordingDrawContext::Op::Line);
		// Both lines run from the tip towards the centre. The shadow is shifted by (−1,+1) at both
		// ends, so it ends at (19,21), not (20,20).
		ASSERT_EQ (lines.size (), 2u);
		// The shadow first, one point to the left and below, then the handle.
		EXPECT_EQ (lines[0].state.frameColor, kBlueCColor);
		EXPECT_NEAR (lines[0].p1.x, tip.x - 1., 1e-4);
		EXPECT_NEAR (lines[0].p1.y, tip.y + 1., 1e-4);
		EXPECT_EQ (lines[0].p2, CPoint (19, 21));
		EXPECT_EQ (lines[1].state.frameColor, kGreenCColor);
		EXPECT_NEAR (lines[1].p1.x, tip.x, 1e-4);
		EXPECT_NEAR (lines[1].p1.y, tip.y, 1e-4);
		EXPECT_EQ (lines[1].p2, CPoint (20, 20));
		for (const auto& l : lines)
		{
			EXPECT_EQ (l.state.lineStyle.getLineCap (), CLineStyle::kLineCapRound);
			EXPECT_DOUBLE_EQ (l.state.lineWidth, 3.);
		}
	}
	{
		CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, nullptr, CPoint (), CKnob::kHandleCircleDrawing);
		knob.setValue (0.25f);
		knob.setHandleLineWidth (3.);
		knob.setColorHandle (kGreenCColor);
		knob.setColorShadowHandle (kBlueCColor);
		RecordingDrawContext context (CRect (0, 0, 40, 40));
		knob.draw (&context);
		const auto circles = context.callsOf (RecordingDrawContext::Op::Ellipse);
		ASSERT_EQ (circles.size (), 1u);
		// A dot of 1 point grown by the line width on each side, framed by the shadow colour.
		EXPECT_NEAR (circles[0].rect.left, tip.x - 3.5, 1e-4);
		EXPECT_NEAR (circles[0].rect.top, tip.y - 3.5, 1e-4);
		// 1 + 2 × 3 = 7 points across, centred on the tip.
		EXPECT_NEAR (circles[0].rect.getWidth (), 7., 1e-9);
		EXPECT_NEAR (circles[0].rect.getHeight (), 7., 1e-9);
		EXPECT_EQ (circles[0].style, kDrawFilledAndStroked);
		EXPECT_EQ (circles[0].state.fillColor, kGreenCColor);
		EXPECT_EQ (circles[0].state.frameColor, kBlueCColor);
	}
	{
		// A handle bitmap replaces corona and handle; its inset is half its width + 2.5.
		auto bitmap = makeOwned<CBitmap> (10., 6.);
		// The 10 × 6 bitmap is passed as the handle bitmap, together with corona and outline
		// flags.
		CKnob knob (CRect (0, 0, 40, 40), nullptr, -1, nullptr, bitmap, CPoint (),
		            CKnob::kCoronaDrawing | CKnob::kCoronaOutline);
		knob.setValue (0.25f);
		// 10 / 2 + 2.5 = 7.5, so the bitmap's centre sits 20 − 7.5 = 12.5 points from the knob's
		// centre.
		EXPECT_DOUBLE_EQ (knob.getInsetValue (), 7.5);
		RecordingDrawContext context (CRect (0, 0, 40, 40));
		knob.draw (&context);
		// Exactly one call is recorded, the bitmap, so the corona and outline flags draw nothing
		// here.
		ASSERT_EQ (context.getCalls ().size (), 1u);
		const auto& call = context.getCalls ()[0];
		EXPECT_EQ (call.op, RecordingDrawContext::Op::Bitmap);
		// 12.5 points out at 202.5 degrees: (8.4515, 15.2165), less half the bitmap, floored.
		EXPECT_EQ (call.rect, CRect (3, 12, 13, 18));
	}
}

//------------------------------------------------------------------------
TEST (OptionMenu, SeparatorsAndTheTwoWaysOfCounting)
{
	// Entries added as "-" become separators just like addSeparator, so indices 1 and 3 are
	// separators among the five entries.
	COptionMenu menu (CRect (0, 0, 100, 20), nullptr, -1);
	menu.addEntry ("A");
	menu.addEntry ("-");
	menu.addEntry ("B");
	menu.addSeparator ();
	menu.addEntry ("C");
	ASSERT_EQ (menu.getNbEntries (), 5);
	EXPECT_TRUE (menu.getEntry (1)->isSeparator ());
	EXPECT_TRUE (menu.getEntry (3)->isSeparator ());

	struct Case
	{
		int32_t index;
		bool countSeparator;
		bool accepted;
		int32_t without, with;
	};
	// With countSeparator true, setCurrent takes an index into all five entries; otherwise it
	// takes an index among A, B and C. A separator or an out-of-range index returns false and
	// keeps the current entry. After (4, true) picks C (2 without, 4 with separators), the
	// rejected 5, −1 and (3, false) still read 2 and 4. (1, false) picks B, the second real entry,
	// which is 2 with separators.
	const Case cases[] = {
	    {0, true, true, 0, 0},  {1, true, false, 0, 0}, {2, true, true, 1, 2},   {4, true, true, 2, 4},
	    {5, true, false, 2, 4}, {-1, true, false, 2, 4}, {1, false, true, 1, 2}, {2, false, true, 2, 4},
	    {3, false, false, 2, 4}, {0, false, true, 0, 0},
	};
	for (const auto& k : cases)
	{
		EXPECT_EQ (menu.setCurrent (k.index, k.countSeparator), k.accepted) << k.index << " " << k.countSeparator;
		EXPECT_EQ (menu.getCurrentIndex (), k.without) << k.index;
		EXPECT_EQ (menu.getCurrentIndex (true), k.with) << k.index;
	}
	// Real index 2 (C) maps to 4 and back again. Real index 3 does not exist, hence −1.
	EXPECT_EQ (menu.indexWithSeparators (2), 4);
	EXPECT_EQ (menu.indexWithoutSeparators (4), 2);
	EXPECT_EQ (menu.indexWithSeparators (3), -1);
	menu.removeAllEntry ();
	EXPECT_EQ (menu.getNbEntries (), 0);
	// With no entries the current index reads −1.
	EXPECT_EQ (menu.getCurrentIndex (), -1);
}

// Builds a frame holding one menu at (10,10,110,30) with tag 9 that reports to the recording
// listener.
struct MenuFixture
{
	RecordingListener listener;
	SharedPointer<CFrame> frame;
	COptionMenu* menu;
	MenuFixture (int entries, CCoord frameHeight)
	{
		frame = owned (makeFrame (300, frameHeight));
		// Created with new and handed to the frame by addView. The fixture keeps only the raw
		// pointer.
		menu = new COptionMenu (CRect (10, 10, 110, 30), &listener, 9);
		for (int i = 0; i < entries; ++i)
			menu->addEntry (i == 2 ? "-" : ("Preset " + std::to_string (i)).c_str ());
		frame->addView (menu);
	}
	// A click at (20,20) lands inside the menu and opens the popup. The popup is returned through
	// its interface, or null when none is open.
	IOptionMenuPopup* open ()
	{
		CPoint p (20, 20);
		frame->onMouseDown (p, kLButton);
		frame->onMouseUp (p, kLButton);
		return dynamic_cast<IOptionMenuPopup*> (menu->getPopupView ());
	}
	// A full click, down then up, at a frame point.
	void click (const CPoint& where)
	{
		CPoint p = where;
		frame->onMouseDown (p, kLButton);
		frame->onMouseUp (p, kLButton);
	}
};

TEST (OptionMenu, PopupChoosesAnEntryInsideTheFrame)
{
	MenuFixture f (5, 300);
	auto* popup = f.open ();
	ASSERT_NE (popup, nullptr);
	EXPECT_TRUE (f.frame->isChild (f.menu->getPopupView ()));
	EXPECT_FALSE (popup->isScrollable ());
	EXPECT_GE (popup->getListRect ().top, 30) << "opens below the menu";
	// Clicking the separator row chooses nothing and leaves the popup open.
	f.click (popup->getRowRect (2).getCenter ()); // the separator: not choosable
	EXPECT_TRUE (f.menu->isPopupOpen ());
	f.click (popup->getRowRect (3).getCenter ());
	EXPECT_FALSE (f.menu->isPopupOpen ());
	EXPECT_EQ (f.menu->getCurrentIndex (true), 3);
	EXPECT_EQ (f.menu->getCurrentIndex (), 2);
	// The reported value, 3, equals the chosen entry's index counting separators.
	EXPECT_EQ (f.listener.str (), "begin v=3e end");
	// A click outside the list closes it and chooses nothing.
	popup = f.open ();
	ASSERT_NE (popup, nullptr);
	// (290,290) is inside the 300 × 300 frame but outside the list.
	f.click (CPoint (290, 290));
	EXPECT_FALSE (f.menu->isPopupOpen ());
	EXPECT_EQ (f.listener.str (), "begin v=3e end");
	// Escape closes it as well; return chooses the highlighted entry.
	f.open ();
	VstKeyCode key;
	key.virt = VKEY_ESCAPE;
	f.frame->onKeyDown (key);
	EXPECT_FALSE (f.menu->isPopupOpen ());
	f.open ();
	// From the current entry 3, one Down key and then Return leave entry 4 chosen.
	key.virt = VKEY_DOWN;
	f.frame->onKeyDown (key);
	key.virt = VKEY_RETURN;
	f.frame->onKeyDown (key);
	EXPECT_EQ (f.menu->getCurrentIndex (true), 4);
}

TEST (OptionMenu, LongListsScrollInsideTheFrame)
{
	MenuFixture f (70, 400);
	// Set before opening. The popup must then scroll so that entry 60 is among the visible rows.
	f.menu->setCurrent (60);
	auto* popup = f.open ();
	ASSERT_NE (popup, nullptr);
	EXPECT_TRUE (popup->isScrollable ());
	const CRect list = popup->getListRect ();
	EXPECT_GE (list.top, 0);
	EXPECT_LE (list.bottom, 400) << "the list stays inside the frame";
	EXPECT_LT (popup->getVisibleRows (), 70);
	EXPECT_LE (popup->getFirstVisible (), 60);
	EXPECT_GT (popup->getFirstVisible () + popup->getVisibleRows (), 60) << "the current entry is in view";
	// The wheel scrolls; the row under the pointer then stands for a later entry.
	const int32_t first = popup->getFirstVisible ();
	// A wheel step of +1 moves the first visible row three rows up, not below 0. The two −1 steps
	// that follow are expected to end three rows below where it started, capped so the last row is
	// entry 69.
	f.frame->onWheel (list.getCenter (), 1.f, 0);
	EXPECT_EQ (popup->getFirstVisible (), std::max (0, first - 3));
	f.frame->onWheel (list.getCenter (), -1.f, 0);
	f.frame->onWheel (list.getCenter (), -1.f, 0);
	const int32_t scrolled = popup->getFirstVisible ();
	EXPECT_EQ (scrolled, std::min (70 - popup->getVisibleRows (), first + 3));
	// Rows count from the first visible entry, so row 1 stands for entry scrolled + 1.
	f.click (popup->getRowRect (1).getCenter ());
	EXPECT_EQ (f.menu->getCurrentIndex (true), scrolled + 1);
	// Scrolling stops at the end.
	popup = f.open ();
	// 40 steps of three rows would pass 120 rows, more than the list holds. Scrolling stops with
	// entry 69 in the last visible row.
	for (int i = 0; i < 40; ++i)
		f.frame->onWheel (list.getCenter (), -1.f, 0);
	EXPECT_EQ (popup->getFirstVisible () + popup->getVisibleRows (), 70);
	f.click (popup->getRowRect (popup->getVisibleRows () - 1).getCenter ());
	EXPECT_EQ (f.menu->getCurrentIndex (true), 69);
}

TEST (OptionMenu, PopupDrawsItsEntries)
{
	// Four entries: Preset 0, Preset 1, a separator and Preset 3.
	MenuFixture f (4, 200);
	f.menu->setCurrent (1);
	auto* popup = f.open ();
	ASSERT_NE (popup, nullptr);
	RecordingDrawContext context (CRect (0, 0, 300, 200));
	// Draws the frame, with the menu and its open popup, into the recorder. Only the string calls
	// are kept.
	f.frame->drawFrame (&context);
	std::vector<std::string> texts;
	for (const auto& c : context.callsOf (RecordingDrawContext::Op::String))
		texts.push_back (c.text);
	// The menu's own box shows "Preset 1", then the list follows; the separator is a line.
	EXPECT_EQ (texts, (std::vector<std::string> {"Preset 1", "Preset 0", "Preset 1", "Preset 3"}));
}

//------------------------------------------------------------------------
enum class K { Text, Back, Delete, Home, End, Left, Right, Return, Escape, ClickOutside };
struct KeyStep
{
	K key;
	// Read only for K::Text.
	const char* text;
};

struct EditCase
{
	const char* name;
	const char* initial;
	std::vector<KeyStep> steps;
	const char* expectedText;
	const char* expectedCalls;
	// Expected value of bWasReturnPressed after the last step.
	bool returnPressed;
};

TEST (TextEdit, KeySequences)
{
	// Taking the focus selects the whole initial text. The first typed text, Back or Delete
	// therefore replaces or removes all of it, and Left or Right collapse the selection to its
	// start or end. A committed edit always logs "begin v=0e end"; the value stays 0. Back removes
	// the last multi-byte character whole, keeping only the first character's bytes. Escape
	// restores the initial text and logs nothing. A click outside commits without the return flag.
	const EditCase cases[] = {
	    {"typing appends", "", {{K::Text, "abc"}, {K::Return, ""}}, "abc", "begin v=0e end", true},
	    {"backspace", "abc", {{K::End, ""}, {K::Back, ""}, {K::Return, ""}}, "ab", "begin v=0e end", true},
	    {"the focus selects the whole text: typing replaces it", "old", {{K::Text, "new"}, {K::Return, ""}}, "new",
	     "begin v=0e end", true},
	    {"backspace removes the selection", "abc", {{K::Back, ""}, {K::Return, ""}}, "", "begin v=0e end", true},
	    {"delete removes the selection", "abc", {{K::Delete, ""}, {K::Return, ""}}, "", "begin v=0e end", true},
	    {"right goes to the selection's end", "ab", {{K::Right, ""}, {K::Text, "!"}, {K::Return, ""}}, "ab!",
	     "begin v=0e end", true},
	    {"left goes to the selection's start", "ab", {{K::Left, ""}, {K::Text, "!"}, {K::Return, ""}}, "!ab",
	     "begin v=0e end", true},
	    {"home then insert", "abc", {{K::Home, ""}, {K::Text, "x"}, {K::Return, ""}}, "xabc", "begin v=0e end", true},
	    {"home then delete", "abc", {{K::Home, ""}, {K::Delete, ""}, {K::Return, ""}}, "bc", "begin v=0e end", true},
	    {"end after home", "ab", {{K::Home, ""}, {K::End, ""}, {K::Text, "!"}, {K::Return, ""}}, "ab!", "begin v=0e end",
	     true},
	    {"left then backspace", "abc", {{K::End, ""}, {K::Left, ""}, {K::Back, ""}, {K::Return, ""}}, "ac", "begin v=0e end", true},
	    {"multi-byte characters are deleted whole", "",
	     {{K::Text, "\xc3\xa4\xe2\x82\xac"}, {K::Back, ""}, {K::Return, ""}}, "\xc3\xa4", "begin v=0e end", true},
	    {"delete before a multi-byte character", "\xe2\x82\xac" "x", {{K::Home, ""}, {K::Delete, ""}, {K::Return, ""}},
	     "x", "begin v=0e end", true},
	    {"invalid UTF-8 becomes U+FFFD", "", {{K::Text, "a\xff"}, {K::Return, ""}}, "a\xef\xbf\xbd", "begin v=0e end",
	     true},
	    {"control characters are dropped", "", {{K::Text, "a\tb\n"}, {K::Return, ""}}, "ab", "begin v=0e end", true},
	    {"escape restores and reports nothing", "old", {{K::Text, "new"}, {K::Escape, ""}}, "old", "", false},
	    {"a click elsewhere ends the edit", "x", {{K::End, ""}, {K::Text, "y"}, {K::ClickOutside, ""}}, "xy", "begin v=0e end", false},
	    {"backspace at the start does nothing", "ab", {{K::Home, ""}, {K::Back, ""}, {K::Return, ""}}, "ab",
	     "begin v=0e end", true},
	};
	for (const auto& k : cases)
	{
		RecordingListener listener;
		auto frame = owned (makeFrame (300, 100));
		auto* edit = new CTextEdit (CRect (10, 10, 210, 40), &listener, -1, k.initial);
		frame->addView (edit);
		edit->takeFocus ();
		ASSERT_EQ (frame->getFocusView (), edit) << k.name;
		ASSERT_TRUE (edit->isEditingText ()) << k.name;
		for (const auto& s : k.steps)
		{
			VstKeyCode key;
			switch (s.key)
			{
				// Text goes through onTextInput rather than the key path, so no onKeyDown result
				// is checked for it; continue skips to the next step.
				case K::Text: frame->onTextInput (s.text); continue;
				case K::ClickOutside:
				{
					// (250,80) lies inside the frame but outside the edit at (10,10,210,40).
					CPoint p (250, 80);
					frame->onMouseDown (p, kLButton);
					continue;
				}
				case K::Back: key.virt = VKEY_BACK; break;
				case K::Delete: key.virt = VKEY_DELETE; break;
				case K::Home: key.virt = VKEY_HOME; break;
				case K::End: key.virt = VKEY_END; break;
				case K::Left: key.virt = VKEY_LEFT; break;
				case K::Right: key.virt = VKEY_RIGHT; break;
				case K::Return: key.virt = VKEY_RETURN; break;
				case K::Escape: key.virt = VKEY_ESCAPE; break;
			}
			// Every key step must be handled, which onKeyDown reports as 1.
			EXPECT_EQ (frame->onKeyDown (key), 1) << k.name;
		}
		EXPECT_EQ (edit->getText (), k.expectedText) << k.name;
		EXPECT_EQ (listener.str (), k.expectedCalls) << k.name;
		EXPECT_EQ (edit->bWasReturnPressed, k.returnPressed) << k.name;
		// Every sequence ends the edit and clears the frame's focus, whether by Return, Escape or
		// the click.
		EXPECT_FALSE (edit->isEditingText ()) << k.name;
		EXPECT_EQ (frame->getFocusView (), nullptr) << k.name;
	}
}

TEST (TextEdit, TypedCharactersThroughKeyCodesAndAClickToEdit)
{
	RecordingListener listener;
	auto frame = owned (makeFrame (300, 100));
	auto* edit = new CTextEdit (CRect (10, 10, 210, 40), &listener, -1, "");
	frame->addView (edit);
	CPoint p (20, 20);
	// A down inside the edit starts text editing without takeFocus.
	frame->onMouseDown (p, kLButton);
	EXPECT_TRUE (edit->isEditingText ());
	// Code points given in key.character are stored as their UTF-8 bytes in the edit text.
	for (int32_t c : {int32_t ('H'), int32_t (0xE9), int32_t (0x1F3B5)})
	{
		VstKeyCode key;
		key.character = c;
		frame->onKeyDown (key);
	}
	EXPECT_EQ (edit->getEditText (), "H\xc3\xa9\xf0\x9f\x8e\xb5");
	// While editing, typed text lives only in getEditText, and getText still holds the old value.
	EXPECT_EQ (edit->getText (), "") << "the text changes when the edit ends";
	VstKeyCode ret;
	// VKEY_ENTER commits like Return and sets bWasReturnPressed.
	ret.virt = VKEY_ENTER;
	frame->onKeyDown (ret);
	EXPECT_EQ (edit->getText (), "H\xc3\xa9\xf0\x9f\x8e\xb5");
	EXPECT_TRUE (edit->bWasReturnPressed);
	// Keys without a focus view are not handled.
	VstKeyCode key;
	key.character = 'z';
	// After the commit no view has the focus, so the key is not handled and onKeyDown returns −1.
	EXPECT_EQ (frame->onKeyDown (key), -1);
}

} // namespace

namespace {
TEST (TextParameters, CStringsAndStdStringsAlike)
{
	const std::string title = "SYNC ON";
	// A std::string title is accepted like a C string.
	CTextButton button (CRect (0, 0, 10, 10), nullptr, -1, title);
	EXPECT_EQ (button.getTitle (), "SYNC ON");
	button.setTitle (std::string ("SYNC OFF"));
	EXPECT_EQ (button.getTitle (), "SYNC OFF");
	// A null title reads back as the empty string.
	button.setTitle (nullptr);
	EXPECT_EQ (button.getTitle (), "");
	COptionMenu menu (CRect (0, 0, 10, 10), nullptr, -1);
	menu.addEntry (std::string ("Init"));
	menu.addEntry ("Deep");
	EXPECT_EQ (menu.getEntry (0)->getTitle (), "Init");
	CTextEdit edit (CRect (0, 0, 10, 10), nullptr, -1, std::string ("GRUNDMOOR-x"));
	EXPECT_EQ (edit.getText (), "GRUNDMOOR-x");
	RecordingDrawContext context (CRect (0, 0, 10, 10));
	context.drawString (title, CRect (0, 0, 10, 10));
	// An empty string records no call, so the count covers only the title.
	context.drawString ("", CRect (0, 0, 10, 10));
	EXPECT_EQ (context.getCalls ().size (), 1u) << "empty text draws nothing";
	EXPECT_GT (context.getStringWidth (title), 0.);
}
} // namespace
