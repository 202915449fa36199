#!/usr/bin/env bash
# Configures, builds and runs every test: once as the program ships, once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz
# target for a short while, so a regression in a reader of outside input shows.
# Usage: scripts/test.sh [build-dir]   (the sanitizer build goes to <build-dir>-san)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
JOBS="$(nproc)"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" --timeout 300)

if [ "${TRAVESA_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B "$BUILD-san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAVESA_SANITIZE=ON
  cmake --build "$BUILD-san" -j"$JOBS"
  (cd "$BUILD-san" && ctest --output-on-failure -j"$JOBS" --timeout 600)
fi

if [ "${TRAVESA_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_BUILD="$BUILD-fuzz" FUZZ_SEED="${FUZZ_SEED:-1}" bash scripts/fuzz.sh "${TRAVESA_FUZZ_SECONDS:-15}"
fi
