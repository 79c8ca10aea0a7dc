#!/usr/bin/env bash
# Installs what is missing, builds the release and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only the program and what ships beside it; tests and benchmarks build in ./test.sh.
cmake --build build/release --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target idsnap
exec build/release/bin/idsnap "$@"
