#!/usr/bin/env bash
# Builds (if needed) and runs every test. Run ./setup.sh once first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" -j "$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

# The editor made and released (and attached and removed, binding its controls) while another
# thread sets parameters: a fault there shows only under a sanitizer. Two optimized builds of their own hold just the bundle and that test:
# AddressSanitizer + UndefinedBehaviorSanitizer with leak checking (20,000 editors) and
# ThreadSanitizer (2,000, as it is slower and needs no luck to see a race); the editors are shared
# out over four processes run side by side. SKIP_SANITIZED_THREAD_TESTS=1 leaves them out.
sanitized_thread_tests() { # <build dir> <cycles> <cmake options...>
    local dir=$1 cycles=$2
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRUNDMOOR_BUILD_BENCHMARKS=OFF \
        -DGRUNDMOOR_EDITOR_THREAD_CYCLES="$cycles" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target editor_thread_tests
    # Without address randomization: the sanitizers' fixed shadow layouts clash with the wider
    # randomization of newer kernels.
    setarch "$(uname -m)" -R \
        ctest --test-dir "$dir" -R '^Shards/EditorAcrossThreads\.' --no-tests=error --output-on-failure -j "$(nproc)"
}
if [ "${SKIP_SANITIZED_THREAD_TESTS:-0}" != 1 ]; then
    sanitized_thread_tests "$BUILD_DIR-asan-threads" 20000 -DGRUNDMOOR_SANITIZE=ON
    sanitized_thread_tests "$BUILD_DIR-tsan-threads" 2000 -DGRUNDMOOR_SANITIZE_THREAD=ON
fi
