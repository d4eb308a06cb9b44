// Counts the pictures a loaded plug-in sends to its X11 windows (XShmPutImage and XPutImage), per
// window, and copies the first one sent to a window after it was asked to: what a hidden editor
// sends, and what its first paint after it shows again holds.
//
// The counting replacements of the two functions live in the object library
// grundmoor_editorhost_upload_hooks; link it (with ENABLE_EXPORTS, so that a loaded module's calls
// bind to them; they pass every call on to the real ones) through grundmoor_count_uploads(<target>).
// Without it hooksInstalled() is false and nothing is counted. Uploads come on the thread that
// paints (the host's UI thread); the counts may be read on any.
#pragma once

#include "grundmoor/testhost/Screenshot.h"

#include <cstdint>
#include <optional>

struct _XImage;

namespace grundmoor::testhost {

class UploadCounter
{
public:
	/** True when the counting functions are linked into this executable. */
	static bool hooksInstalled () noexcept;

	/** Uploads to the window (each part sent counts) since the start or the last reset. */
	static std::uint64_t count (unsigned long window) noexcept;
	/** Uploads to all windows. */
	static std::uint64_t total () noexcept;
	static void reset () noexcept;

	/** What one upload sent: the whole picture it was taken from and the part that went. */
	struct Capture
	{
		Image picture;
		int x = 0;
		int y = 0;
		int width = 0;
		int height = 0;
	};
	/** The next upload to the window is copied (earlier copies are dropped). */
	static void captureNext (unsigned long window);
	/** The copy, once that upload came. */
	static std::optional<Capture> captured ();

	// Called by the hooks only.
	static void noteUpload (unsigned long window, const _XImage* image, int x, int y, unsigned int width,
	                        unsigned int height) noexcept;
	static void markHooksInstalled () noexcept;
};

} // namespace grundmoor::testhost
