#!/usr/bin/env bash
# libFuzzer run of the tree file reader (scene and preferences files), built with clang and
# AddressSanitizer in a build folder of its own beside the main one: "<main build>-fuzz". It
# starts from the committed seed corpus and runs for FUZZ_SECONDS (30); any crash, leak,
# out-of-bounds access, oversized allocation or failed round trip fails the stage and leaves
# the input that caused it in the fuzz build folder.
#   scripts/checks/fuzz.sh <main build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main_build=${1:?usage: fuzz.sh <main build folder>}
build="${main_build%/}-fuzz"
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

flags="-fsanitize=fuzzer-no-link -Wno-unknown-pragmas"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DMOLTRAVE_SANITIZE=address -DMOLTRAVE_WIN32=OFF -DMOLTRAVE_BENCH=OFF -DMOLTRAVE_TESTS=OFF \
  -DMOLTRAVE_FUZZ=ON >/dev/null
cmake --build "$build" --target tree_file_fuzz -j "$jobs"

# New inputs go to a scratch folder; the committed corpus is only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
if ! "$build/scene/tree_file_fuzz" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$build/" -print_final_stats=1 \
    "$scratch/corpus" "$root/scene/fuzz/corpus" >"$scratch/log" 2>&1; then
  cat "$scratch/log"
  echo "fuzz.sh: the tree file reader failed; the input is in $build/" >&2
  exit 1
fi
tail -n 12 "$scratch/log"
