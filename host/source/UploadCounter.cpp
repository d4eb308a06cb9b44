/*
 * Keeps process-wide counts of image uploads per X drawable, fed by noteUpload from the upload
 * hooks, and can capture a copy of the next upload to one chosen window. All state sits in one
 * function-local static guarded by a single mutex, so any thread may call in. The hooks flag is a
 * separate atomic that the hooks' static initialiser sets. captureNext arms a capture and clears
 * the previous one, and the next upload to that window fills it and disarms it.
 */
#include "grundmoor/testhost/UploadCounter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace grundmoor::testhost {
namespace {

std::atomic<bool> hooks {false};

struct State
{
	std::mutex lock;
	std::map<unsigned long, std::uint64_t> counts;
	unsigned long captureWindow = 0;
	std::optional<UploadCounter::Capture> capture;
};

State& state ()
{
	static State s;
	return s;
}

// The image's pixels as 0xRRGGBB (24-bit true colour, as the editor paints).
Image pictureOf (const XImage& image)
{
	Image out (image.width, image.height);
	// The fast path copies 32-bit little-endian pixels straight from the rows, stepping
	// bytes_per_line per row. Every other format goes through XGetPixel.
	const bool direct = image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.data;
	for (int y = 0; y < image.height; ++y)
		for (int x = 0; x < image.width; ++x)
		{
			std::uint32_t pixel = 0;
			if (direct)
				std::memcpy (&pixel, image.data + static_cast<size_t> (y) * image.bytes_per_line + 4 * x, 4);
			else
				pixel = static_cast<std::uint32_t> (XGetPixel (const_cast<XImage*> (&image), x, y));
			out.setPixel (x, y, pixel);
		}
	return out;
}

} // namespace

bool UploadCounter::hooksInstalled () noexcept { return hooks.load (std::memory_order_relaxed); }
void UploadCounter::markHooksInstalled () noexcept { hooks.store (true, std::memory_order_relaxed); }

std::uint64_t UploadCounter::count (unsigned long window) noexcept
{
	std::lock_guard<std::mutex> guard (state ().lock);
	const auto it = state ().counts.find (window);
	// A window with no uploads reports 0.
	return it == state ().counts.end () ? 0 : it->second;
}

std::uint64_t UploadCounter::total () noexcept
{
	std::lock_guard<std::mutex> guard (state ().lock);
	std::uint64_t sum = 0;
	for (const auto& [window, n] : state ().counts)
		sum += n;
	return sum;
}

void UploadCounter::reset () noexcept
{
	std::lock_guard<std::mutex> guard (state ().lock);
	// Only the counts are cleared; an armed capture stays armed.
	state ().counts.clear ();
}

void UploadCounter::captureNext (unsigned long window)
{
	std::lock_guard<std::mutex> guard (state ().lock);
	state ().captureWindow = window;
	state ().capture.reset ();
}

std::optional<UploadCounter::Capture> UploadCounter::captured ()
{
	std::lock_guard<std::mutex> guard (state ().lock);
	// The capture is returned as a copy and stays until the next captureNext.
	return state ().capture;
}

void UploadCounter::noteUpload (unsigned long window, const _XImage* image, int x, int y, unsigned int width,
                                unsigned int height) noexcept
{
	std::lock_guard<std::mutex> guard (state ().lock);
	try
	{
		++state ().counts[window];
		// A captureWindow of 0 means nothing is armed, so captureNext (0) only clears the last
		// capture.
		if (image && window != 0 && window == state ().captureWindow)
		{
			state ().captureWindow = 0;
			state ().capture =
			    Capture {pictureOf (*image), x, y, static_cast<int> (width), static_cast<int> (height)};
		}
	}
	catch (...)
	{
		// No memory for the count or the copy: the upload itself goes on.
	}
}

} // namespace grundmoor::testhost
