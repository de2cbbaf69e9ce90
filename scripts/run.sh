#!/usr/bin/env bash
# Builds the service and starts it on the bundled simulated drive. Arguments go to the service.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRVQ_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/rvq-config-server "$@"
