/*
 * Turns cairo's 16-bit colour into packed and per-lane 8-bit channels, prepares a Run's add and
 * keep terms for one coverage, and blends a row through per-pixel coverage. The SSE2 loop handles
 * four pixels at a time, and any remainder goes through blendOne, which applies the same rounding.
 */
#include "spancompositor.h"

#include <algorithm>
#include <cstring>

namespace VSTGUI {

SolidColour SolidColour::fromCairoShorts (uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha)
{
	SolidColour c;
	// Each channel keeps its high byte; for example, alpha 0xffff gives 0xff in the top byte.
	c.pixel = (uint32_t (alpha >> 8) << 24) | (uint32_t (red >> 8) << 16) | (uint32_t (green >> 8) << 8) |
	          uint32_t (blue >> 8);
	c.opaque = alpha >= 0xff00;
	for (int k = 0; k < 8; ++k)
		c.lanes[k] = static_cast<uint16_t> ((c.pixel >> (8 * (k % 4))) & 0xff);
	return c;
}

namespace SpanCompositor {

Run::Run (const SolidColour& c, uint8_t m) : coverage (m), colour (c)
{
	bias = c.bias ();
	pixel = c.pixel;
	fills = c.opaque && m == 255;
	auto mul = [this] (uint32_t v, uint32_t f) {
		const uint32_t t = v * f + bias;
		// (t + (t >> 8)) >> 8 divides by 255; with v = f = 255 and bias 0x80, t = 65153, giving
		// 255.
		return (t + (t >> 8)) >> 8;
	};
	const uint32_t alpha = mul (c.pixel >> 24, m);
	// An opaque colour keeps 255 - m of the pixel; a translucent one keeps what its
	// coverage-scaled alpha leaves.
	const uint16_t k = static_cast<uint16_t> (c.opaque ? 255u - m : 255u - alpha);
	for (int i = 0; i < 8; ++i)
	{
		add[i] = static_cast<uint16_t> (mul (c.lanes[i], m));
		keep[i] = k;
	}
}

void blend (uint32_t* pixels, const uint8_t* coverage, int count, const SolidColour& colour)
{
	int i = 0;
#if defined(__SSE2__)
	const __m128i zero = _mm_setzero_si128 ();
	const __m128i source = _mm_load_si128 (reinterpret_cast<const __m128i*> (colour.lanes));
	const __m128i bias = _mm_set1_epi16 (static_cast<short> (colour.bias ()));
	const __m128i fill = _mm_set1_epi32 (static_cast<int> (colour.pixel));
	for (; i + 4 <= count; i += 4)
	{
		uint32_t four;
		std::memcpy (&four, coverage + i, 4);
		// Four zero coverages leave the pixels as they are.
		if (four == 0)
			continue;
		auto* at = reinterpret_cast<__m128i*> (pixels + i);
		if (colour.opaque && four == 0xffffffffu)
		{
			_mm_storeu_si128 (at, fill);
			continue;
		}
		// Each pixel's coverage in its four channels' lanes.
		__m128i m = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (four)), zero);
		// Each coverage is doubled into adjacent lanes; the unpacks below then give mLo = m0 x4,
		// m1 x4 and mHi = m2 x4, m3 x4.
		m = _mm_unpacklo_epi16 (m, m);
		const __m128i mLo = _mm_unpacklo_epi32 (m, m), mHi = _mm_unpackhi_epi32 (m, m);
		const __m128i d = _mm_loadu_si128 (at);
		const __m128i sLo = multiply (source, mLo, bias), sHi = multiply (source, mHi, bias);
		const __m128i lo = _mm_add_epi16 (sLo, multiply (_mm_unpacklo_epi8 (d, zero), kept (colour, mLo, sLo), bias));
		const __m128i hi = _mm_add_epi16 (sHi, multiply (_mm_unpackhi_epi8 (d, zero), kept (colour, mHi, sHi), bias));
		// The pack saturates, so any lane sum above 255 is stored as 255.
		_mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
	}
#endif
	// This handles the pixels left after the last group of four, and every pixel when SSE2 is
	// absent.
	for (; i < count; ++i)
		pixels[i] = blendOne (pixels[i], coverage[i], colour);
}

} // namespace SpanCompositor

} // namespace VSTGUI
