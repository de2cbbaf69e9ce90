#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# Clang and its linker build the instrumented tree in about half the time that g++ takes.
CC=clang CXX=clang++ cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRVQ_SANITIZE=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build-test -j"$(nproc)"
# Many end-to-end tests spend their time in the service's real waits, so more of them run than there are cores.
ctest --test-dir build-test --output-on-failure -j"$(($(nproc) * 3))"
