#pragma once

// How often each parameter of one controller has changed, counted on whatever thread changed it
// and read by its editors on their UI timer. One atomic counter per parameter, for the life of the
// controller: no subscription that could outlive a reader, no lock, no allocation.

#include "ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace TarnwellPlugin {

class ParameterChangeCounts {
public:
    // After the new value is stored: a reader that sees the count sees that value.
    void note(uint32_t id) {
        const int32_t i = parameterIndex(id);
        if (i >= 0) counts[static_cast<size_t>(i)].fetch_add(1, std::memory_order_release);
    }
    // 0 for an id that is no parameter.
    uint32_t count(uint32_t id) const {
        const int32_t i = parameterIndex(id);
        return i < 0 ? 0 : counts[static_cast<size_t>(i)].load(std::memory_order_acquire);
    }

private:
    std::array<std::atomic<uint32_t>, kParameterCount> counts{};
};

} // namespace TarnwellPlugin
