// Part of the bundle itself: installs the editor into the controller when the module is loaded,
// and empties the view library's text-measuring cache when the host lets go of the module.

#include "EditorViewMaker.h"
#include "ThudderController.h"

#include "public.sdk/source/main/moduleinit.h"
#include "vstgui/lib/cdrawcontext.h"

namespace {
const bool editorInstalled = (TarnwellPlugin::setEditorViewMaker(&TarnwellPlugin::makeEditorView), true);

// Made again when the module is entered again and an editor measures text.
const Steinberg::ModuleTerminator releaseTextMeasuring([] { VSTGUI::FontMetrics::releaseCaches(); });
} // namespace
