// A window manager on an editor session's display, so that the editor is tried as it runs on a
// desktop: openbox with its default configuration (click to focus; its button grab sees a press
// first and replays it; it focuses the top-level window on a click). Its own files go to a
// temporary home, never the user's.
#pragma once

#include "grundmoor/testhost/Environment.h"
#include "grundmoor/testhost/VirtualDisplay.h"

#include <string>
#include <sys/types.h>

namespace grundmoor::testhost {

class WindowManager
{
public:
	static constexpr const char* kOpenbox = "/usr/bin/openbox";

	/** Whether the program is there (tests run without a window manager otherwise). */
	static bool installed (const std::string& program = kOpenbox);

	/** Starts the program on the display and waits until it manages the screen (it announces
	 * itself on the root window); throws HostError when it does not. */
	explicit WindowManager (const VirtualDisplay& display, const std::string& program = kOpenbox,
	                        int startTimeoutMilliseconds = 20000);
	/** Stops it (the windows it managed go back to the root). */
	~WindowManager ();
	WindowManager (const WindowManager&) = delete;
	WindowManager& operator= (const WindowManager&) = delete;

	pid_t process () const { return pid; }
	/** Whether some window manager announces itself on the display's root window. */
	static bool managing (XDisplay* display);

private:
	void stop ();

	TemporaryFolder home;
	pid_t pid = 0;
};

} // namespace grundmoor::testhost
