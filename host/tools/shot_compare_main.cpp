// grundmoor-shot-compare: whether two pictures of the editor are the same, pixel by pixel, and if
// not, where they differ and how many pixels by how much (their largest channel difference).
#include "grundmoor/testhost/Screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using grundmoor::testhost::Image;

namespace {

// Largest absolute difference among the three low bytes of two pixels, each taken as an 8-bit
// channel; the top byte is ignored. For 0x102030 and 0x10202A it is 6 (0x30 - 0x2A), since the
// other two bytes are equal.
int channelDifference (std::uint32_t a, std::uint32_t b)
{
	int largest = 0;
	for (int shift : {0, 8, 16})
		largest = std::max (largest, std::abs (static_cast<int> ((a >> shift) & 0xFF) - static_cast<int> ((b >> shift) & 0xFF)));
	return largest;
}

} // namespace

int main (int argc, char** argv)
{
	// Accepts exactly two pictures, or two pictures followed by --diff and its file. Anything else
	// prints the usage and exits with 2, the same status as an unreadable picture.
	if (argc != 3 && !(argc == 5 && std::string (argv[3]) == "--diff"))
	{
		std::fprintf (stderr, "Usage: grundmoor-shot-compare A.png B.png [--diff DIFF.png]\n"
		                      "  Prints \"identical\" (exit 0) or how many pixels differ, where and by how much\n"
		                      "  (exit 1), with a histogram of the pixels by their largest channel difference;\n"
		                      "  --diff writes A dimmed with the differing pixels in red.\n");
		return 2;
	}
	const auto a = Image::readPng (argv[1]);
	const auto b = Image::readPng (argv[2]);
	if (!a || !b)
	{
		std::fprintf (stderr, "grundmoor-shot-compare: cannot read %s\n", !a ? argv[1] : argv[2]);
		return 2;
	}
	if (a->width () != b->width () || a->height () != b->height ())
	{
		std::printf ("sizes differ: %d x %d and %d x %d\n", a->width (), a->height (), b->width (), b->height ());
		return 1;
	}
	size_t count = 0;
	int largest = 0;
	// Pixels by their largest channel difference: 1, 2, 3-4, 5-8, 9-16, over 16.
	size_t histogram[6] = {};
	// The bounding box starts inverted, with left and top past the far edge and right and bottom
	// at -1, so the first differing pixel sets all four.
	int left = a->width (), top = a->height (), right = -1, bottom = -1;
	Image diff (a->width (), a->height ());
	for (int y = 0; y < a->height (); ++y)
		for (int x = 0; x < a->width (); ++x)
		{
			const std::uint32_t p = a->pixel (x, y), q = b->pixel (x, y);
			// Every diff pixel first gets A's pixel with each of the three channels quartered, so
			// 0xFFFFFF becomes 0x3F3F3F; a differing pixel is then painted over in red.
			diff.setPixel (x, y, (p >> 2) & 0x3F3F3F);
			if (p == q)
				continue;
			++count;
			const int d = channelDifference (p, q);
			largest = std::max (largest, d);
			// Buckets by d: up to 1 goes to 0, 2 to 1, 3-4 to 2, 5-8 to 3, 9-16 to 4, anything
			// larger to 5; a difference of 6 lands in bucket 3.
			++histogram[d <= 1 ? 0 : d <= 2 ? 1 : d <= 4 ? 2 : d <= 8 ? 3 : d <= 16 ? 4 : 5];
			left = std::min (left, x);
			top = std::min (top, y);
			right = std::max (right, x);
			bottom = std::max (bottom, y);
			diff.setPixel (x, y, 0xFF0000);
		}
	if (argc == 5 && count > 0)
		diff.writePng (argv[4]);
	if (count == 0)
	{
		std::printf ("identical\n");
		return 0;
	}
	std::printf ("%zu pixels differ, within x %d..%d, y %d..%d, by up to %d in a channel"
	             " (by 1: %zu, 2: %zu, 3-4: %zu, 5-8: %zu, 9-16: %zu, over 16: %zu; of %zu)\n",
	             count, left, right, top, bottom, largest, histogram[0], histogram[1], histogram[2], histogram[3],
	             histogram[4], histogram[5], static_cast<size_t> (a->width ()) * static_cast<size_t> (a->height ()));
	return 1;
}
