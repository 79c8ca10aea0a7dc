#!/usr/bin/env bash
# Installs what is missing, builds the release and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --parallel
exec build/release/bin/idsnap "$@"
