#!/usr/bin/env bash
# Installs what is missing, builds, and then plays the demo game or runs the tests.
#   scripts/setup.sh play       build and play the bundled demo game
#   scripts/setup.sh test       build and run the test suite
#   scripts/setup.sh sanitize   build and run the test suite under ASan + UBSan
#   scripts/setup.sh tsan       build and run the tests that use threads under TSan
#   scripts/setup.sh fuzz       build the fuzz targets with clang and run each briefly
set -euo pipefail

mode="${1:-play}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(build-essential cmake ninja-build pkg-config git
          libsdl2-dev libsnappy-dev zlib1g-dev libdeflate-dev libvorbis-dev libavcodec-dev
          libavformat-dev libswresample-dev
          libpng-dev libjpeg62-turbo-dev libgif-dev libpixman-1-dev libswscale-dev
          libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
          libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
          ccache)
case "$mode" in
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
esac

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs="$(nproc 2>/dev/null || echo 2)"
# Rebuilds (a second build folder, a new checkout of the same code) reuse
# what was compiled before.
launcher=()
command -v ccache >/dev/null 2>&1 &&
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# configure_and_build DIR [CMAKE_OPTIONS...] [-- TARGETS...]
configure_and_build() {
  local dir="$1"; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

install_missing "${packages[@]}"

case "$mode" in
  play)
    # Only the player and what the demo is built with; the test command
    # builds the rest in the same folder.
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -- mireta demo_game
    exec build/src/app/mireta build/games/demo
    ;;
  test)
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRETA_WERROR=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
  sanitize)
    configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DMIRETA_SANITIZE=ON -DMIRETA_BUILD_BENCH=OFF \
      -DMIRETA_WERROR=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  tsan)
    # Only the tests labelled "threads" (tests/CMakeLists.txt): every report
    # ends the test with a failure.
    cmake -S . -B build-tsan -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRETA_TSAN=ON \
      -DMIRETA_BUILD_BENCH=OFF -DMIRETA_WERROR=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target threaded_tests
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
      ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs"
    ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMIRETA_FUZZ=ON -DMIRETA_WERROR=ON -DMIRETA_BUILD_TESTS=OFF -DMIRETA_BUILD_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_all
    # Each target starts from its seeds in fuzz/corpus/<target>/ (written by
    # mireta-fuzz-seeds; new inputs go to a scratch folder, the seeds stay as
    # they are). The memory limits follow the decoders' own: the largest
    # picture's buffer (8192 x 8192 x 4 bytes, 256 MiB) is the largest single
    # allocation any input may cause, so more is a failure, not flakiness.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p build-fuzz/artifacts
    for target in build-fuzz/fuzz/*/*; do
      [ -f "$target" ] && [ -x "$target" ] || continue
      name=$(basename "$target")
      echo "== $name"
      seeds=()
      [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
      mkdir -p "$scratch/$name"
      "$target" -max_total_time="${FUZZ_SECONDS:-10}" -rss_limit_mb=2048 -malloc_limit_mb=320 \
        -print_final_stats=0 -artifact_prefix="build-fuzz/artifacts/$name-" "$scratch/$name" "${seeds[@]}" \
        >"$scratch/$name.log" 2>&1 \
        || { tail -n 40 "$scratch/$name.log"; echo "fuzz target $target failed (input kept in build-fuzz/artifacts/)"; exit 1; }
    done
    ;;
  *)
    echo "usage: scripts/setup.sh play|test|sanitize|tsan|fuzz" >&2
    exit 2
    ;;
esac
