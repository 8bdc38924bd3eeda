#!/usr/bin/env bash
# Sets up a fresh machine, builds the project twice (normal, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in both;
# then the plug-in's thread tests in a small ThreadSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")

"$root/scripts/build.sh" "$root/build-asan" -DZELEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$(nproc)")

# The plug-in's thread tests (suite Threads) once more under ThreadSanitizer.
# Only the plug-in and its test program are built.  halt_on_error ends the
# test's child process at the first race, which fails the test.
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELEX_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" -j "$(nproc)" --target plugin_tavik_test
# GCC 12's ThreadSanitizer cannot map its shadow memory on kernels with more
# than 28 bits of mmap randomisation; without address randomisation it runs
# on any kernel.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
(cd "$tsan" && TSAN_OPTIONS=halt_on_error=1 "${norandom[@]}" ctest --output-on-failure --no-tests=error -R '^Threads\.')
