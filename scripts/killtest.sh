#!/usr/bin/env bash
# Kill-injection on the issuing road by hand: N kills at every step (CI runs a
# few per step). Usage: scripts/killtest.sh [N] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
N="${1:-100}"
BUILD="${2:-build}"
cmake --build "$BUILD" --target issuing_tests
TRAVESA_KILLS="$N" QT_QPA_PLATFORM=offscreen "$BUILD/issuing/issuing_tests" --gtest_filter='Steps/KillTest.*'
