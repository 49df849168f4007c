#!/usr/bin/env bash
# ThreadSanitizer run of the thread pool, parallel-for and work queue tests (their stress test
# included), of the frame supply (fetchers, frame caches, shot runtimes and read-ahead, with
# their stress tests) and of tracking runs and automatic tracking on many workers, in a build
# folder of its own beside the main one: "<main build>-tsan".
# Any race, lock-order or other report fails the stage.
#   scripts/checks/tsan.sh <main build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main_build=${1:?usage: tsan.sh <main build folder>}
build="${main_build%/}-tsan"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DMOLTRAVE_SANITIZE=thread -DMOLTRAVE_WIN32=OFF -DMOLTRAVE_BENCH=OFF >/dev/null
cmake --build "$build" --target foundation_tests imaging_tests imaging_shots_tests -j "$(nproc)"

filter='SpinSemaphoreTest.*:ThreadPoolTest.*:ProcessPoolTest.*:WorkQueueTest.*:ThreadStressTest.*'
# halt_on_error stops at the first report with a failing exit code; a report found only at exit
# also ends with `exitcode`.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/foundation/foundation_tests" --gtest_filter="$filter" --gtest_brief=1

filter='FetchStressTest.*:FetcherTest.*:FrameCacheTest.*:BufferThreadsTest.*'
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/imaging/imaging_tests" --gtest_filter="$filter" --gtest_brief=1
filter='RuntimeStressTest.*:ShotRuntimeFramesTest.*:PlaybackPrefetchTest.*'
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/imaging/imaging_shots_tests" --gtest_filter="$filter" --gtest_brief=1

# Tracking runs on the pool: many trackers, nested lighting-invariant scans, one document.
cmake --build "$build" --target tracking_track_tests -j "$(nproc)"
filter='RunTrackersTest.OneWorkerAndManyGiveTheSameRecords:WindowSearchTest.ScoresDoNotDependOnTheWorkers'
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/tracking/tracking_track_tests" --gtest_filter="$filter" --gtest_brief=1

# Automatic tracking: range blipping, linking and peeling on eight workers against one.
cmake --build "$build" --target tracking_auto_tests -j "$(nproc)"
filter='*Serial*:*Parallel*:AutoTrackingTest.*:StereoAutoTrackingTest.*:*Cancel*:PeelRulesTest.*'
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/tracking/tracking_auto_tests" --gtest_filter="$filter" --gtest_brief=1
