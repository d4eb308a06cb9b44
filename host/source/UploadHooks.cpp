// Replaces XShmPutImage and XPutImage in the executable this is linked into, so that UploadCounter
// sees the pictures a loaded plug-in module sends (the executable exports them, and the module's
// references bind to the executable's definitions); each call then goes on to the real function.
#include "grundmoor/testhost/UploadCounter.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <dlfcn.h>

using grundmoor::testhost::UploadCounter;

namespace {

struct MarkInstalled
{
	MarkInstalled () { UploadCounter::markHooksInstalled (); }
} markInstalled;

// The next definition after ours; else the one of the library the module loaded for itself (an
// executable that does not link that library has it only in the module's own scope).
void* realFunction (const char* name, const char* library)
{
	if (void* f = dlsym (RTLD_NEXT, name))
		return f;
	if (void* handle = dlopen (library, RTLD_LAZY | RTLD_NOLOAD))
		return dlsym (handle, name);
	return nullptr;
}

} // namespace

Bool XShmPutImage (Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX, int dstY,
                   unsigned int width, unsigned int height, Bool sendEvent)
{
	using Function = Bool (*) (Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool);
	static const auto real = reinterpret_cast<Function> (realFunction ("XShmPutImage", "libXext.so.6"));
	UploadCounter::noteUpload (drawable, image, srcX, srcY, width, height);
	return real ? real (display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent) : False;
}

int XPutImage (Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX, int dstY,
               unsigned int width, unsigned int height)
{
	using Function = int (*) (Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
	static const auto real = reinterpret_cast<Function> (realFunction ("XPutImage", "libX11.so.6"));
	UploadCounter::noteUpload (drawable, image, srcX, srcY, width, height);
	return real ? real (display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height) : 0;
}
