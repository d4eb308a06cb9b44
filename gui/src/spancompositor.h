// A solid colour composited onto rows of 32-bit premultiplied pixels through 8-bit coverage, with
// the rounding of cairo's image compositor. The per-pixel kernels are inline: the rasteriser calls
// them for a pixel or two at each edge of every row.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VSTGUI {

// The colour as cairo hands it to its compositor: premultiplied 8-bit channels (its 16-bit
// channels shifted down), 0xAARRGGBB.
struct SolidColour
{
	// The channels in 16-bit lanes, two pixels' worth, for the vector kernels.
	alignas (16) uint16_t lanes[8] {};
	uint32_t pixel {0};
	// cairo's "opaque" (a 16-bit alpha of at least 0xff00): it interpolates between colour and
	// pixel, rounding with 0x7f; a translucent colour goes over the pixel as pixman's OVER,
	// dst = src*m + dst*(255 - srcA*m), rounding with 0x80.
	bool opaque {false};

	static SolidColour fromCairoShorts (uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha);
	uint16_t bias () const { return opaque ? 0x7f : 0x80; }
};

namespace SpanCompositor {

#if defined(__SSE2__)
// a * b / 255 per 16-bit lane (a and b at most 255), rounded with the bias as cairo (0x7f) and
// pixman (0x80) round.
inline __m128i multiply (__m128i a, __m128i b, __m128i bias)
{
	return _mm_mulhi_epu16 (_mm_add_epi16 (_mm_mullo_epi16 (a, b), bias), _mm_set1_epi16 (0x0101));
}

inline __m128i broadcastAlpha (__m128i v) { return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (v, 0xff), 0xff); }

// The part of a pixel kept under coverage m (16-bit lanes): cairo interpolates an opaque colour
// by the coverage, pixman keeps what the source's alpha leaves.
inline __m128i kept (const SolidColour& colour, __m128i m, __m128i source)
{
	return _mm_sub_epi16 (_mm_set1_epi16 (255), colour.opaque ? m : broadcastAlpha (source));
}
#endif

// One pixel under one coverage.
inline uint32_t blendOne (uint32_t pixel, uint8_t coverage, const SolidColour& colour)
{
	if (coverage == 0)
		return pixel;
	if (colour.opaque && coverage == 255)
		return colour.pixel;
#if defined(__SSE2__)
	const __m128i bias = _mm_set1_epi16 (static_cast<short> (colour.bias ()));
	const __m128i m = _mm_set1_epi16 (coverage);
	const __m128i s = multiply (_mm_load_si128 (reinterpret_cast<const __m128i*> (colour.lanes)), m, bias);
	const __m128i d = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (pixel)), _mm_setzero_si128 ());
	const __m128i out = _mm_add_epi16 (s, multiply (d, kept (colour, m, s), bias));
	return static_cast<uint32_t> (_mm_cvtsi128_si32 (_mm_packus_epi16 (out, out)));
#else
	const uint32_t bias = colour.bias ();
	auto mul = [bias] (uint32_t c, uint32_t f) {
		const uint32_t t = c * f + bias;
		return (t + (t >> 8)) >> 8;
	};
	const uint32_t alpha = mul (colour.pixel >> 24, coverage);
	const uint32_t keep = colour.opaque ? 255u - coverage : 255u - alpha;
	uint32_t out = 0;
	for (int k = 0; k < 32; k += 8)
	{
		const uint32_t v = mul ((colour.pixel >> k) & 0xff, coverage) + mul ((pixel >> k) & 0xff, keep);
		out |= (v > 255u ? 255u : v) << k;
	}
	return out;
#endif
}

// One coverage for many pixels, its terms prepared once: channel' = add + channel x keep / 255.
class Run
{
public:
	Run () = default;
	Run (const SolidColour& colour, uint8_t coverage);
	bool empty () const { return coverage == 0; }
	inline uint32_t apply (uint32_t pixel) const;
	inline void apply (uint32_t* pixels, int count) const;

private:
	alignas (16) uint16_t add[8] {};
	alignas (16) uint16_t keep[8] {};
	uint16_t bias {0x80};
	uint8_t coverage {0};
	bool fills {false}; // opaque at full coverage: the colour itself
	uint32_t pixel {0};
	SolidColour colour;
};

inline uint32_t Run::apply (uint32_t d) const
{
	if (coverage == 0)
		return d;
	if (fills)
		return pixel;
#if defined(__SSE2__)
	const __m128i v = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (static_cast<int> (d)), _mm_setzero_si128 ());
	const __m128i out =
	    _mm_add_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (add)),
	                   multiply (v, _mm_load_si128 (reinterpret_cast<const __m128i*> (keep)), _mm_set1_epi16 (bias)));
	return static_cast<uint32_t> (_mm_cvtsi128_si32 (_mm_packus_epi16 (out, out)));
#else
	return blendOne (d, coverage, colour);
#endif
}

inline void Run::apply (uint32_t* pixels, int count) const
{
	if (coverage == 0 || count <= 0)
		return;
	int i = 0;
	if (fills)
	{
		for (; i < count; ++i)
			pixels[i] = pixel;
		return;
	}
#if defined(__SSE2__)
	const __m128i zero = _mm_setzero_si128 ();
	const __m128i a = _mm_load_si128 (reinterpret_cast<const __m128i*> (add));
	const __m128i k = _mm_load_si128 (reinterpret_cast<const __m128i*> (keep));
	const __m128i b = _mm_set1_epi16 (static_cast<short> (bias));
	for (; i + 4 <= count; i += 4)
	{
		auto* at = reinterpret_cast<__m128i*> (pixels + i);
		const __m128i d = _mm_loadu_si128 (at);
		const __m128i lo = _mm_add_epi16 (a, multiply (_mm_unpacklo_epi8 (d, zero), k, b));
		const __m128i hi = _mm_add_epi16 (a, multiply (_mm_unpackhi_epi8 (d, zero), k, b));
		_mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
	}
#endif
	for (; i < count; ++i)
		pixels[i] = apply (pixels[i]);
}

// coverage[i] for pixels[i], i < count.
void blend (uint32_t* pixels, const uint8_t* coverage, int count, const SolidColour& colour);

} // namespace SpanCompositor

} // namespace VSTGUI
