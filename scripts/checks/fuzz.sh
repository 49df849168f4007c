#!/usr/bin/env bash
# libFuzzer runs of every fuzz target (<folder>/fuzz/<name>.cc, with its seed corpus in
# <folder>/fuzz/<name>_corpus/): every reader of outside data (scene and tree files, preferences,
# XML, text routines, image formats, colour maps, disk caches). They are built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of their own beside the main
# one: "<main build>-fuzz". Each runs from its committed corpus for FUZZ_SECONDS, by default an
# equal share of FUZZ_TOTAL_SECONDS (240, at least 8 s each) so that the stage's time stays the same
# as targets are added; longer runs by hand set FUZZ_SECONDS. Any crash, leak, undefined behaviour,
# out-of-bounds access, oversized allocation, failed check or failed property fails the stage and
# leaves the input that caused it in the fuzz build folder.
#   scripts/checks/fuzz.sh <main build folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main_build=${1:?usage: fuzz.sh <main build folder>}
build="${main_build%/}-fuzz"
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

mapfile -t sources < <(cd "$root" && find . -path ./build\* -prune -o -path '*/fuzz/*_fuzz.cc' -print | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "fuzz.sh: no fuzz targets found" >&2; exit 1; }
targets=()
for source in "${sources[@]}"; do targets+=("$(basename "$source" .cc)"); done

flags="-fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -Wno-unknown-pragmas"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DMOLTRAVE_SANITIZE=address,undefined -DMOLTRAVE_WIN32=OFF -DMOLTRAVE_BENCH=OFF \
  -DMOLTRAVE_TESTS=OFF -DMOLTRAVE_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$jobs"

seconds=${FUZZ_SECONDS:-$(( ${FUZZ_TOTAL_SECONDS:-240} / ${#sources[@]} ))}
[ "$seconds" -lt 8 ] && seconds=8

# New inputs go to a scratch folder; the committed corpora are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for source in "${sources[@]}"; do
  name=$(basename "$source" .cc)
  folder=$(dirname "${source#./}")
  program=$(find "$build" -type f -name "$name" -perm -u+x | head -n 1)
  corpus="$root/$folder/${name}_corpus"
  mkdir -p "$scratch/$name"
  seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  echo "== $name"
  if ! UBSAN_OPTIONS=print_stacktrace=1 "$program" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$build/$name-" \
      -print_final_stats=1 "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1; then
    cat "$scratch/$name.log"
    echo "fuzz.sh: $name failed; the input is in $build/" >&2
    status=1
    continue
  fi
  tail -n 12 "$scratch/$name.log"
done
exit $status
