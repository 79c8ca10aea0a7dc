#!/usr/bin/env bash
# Installs what is missing, builds the release and starts the editor. A second
# start installs and configures nothing when nothing they depend on changed.
set -euo pipefail
cd "$(dirname "$0")"
BUILD=build/release

# The package check runs again when its scripts (the package list and the
# fetches they call) or the cache folders they fill change, or when what the
# fetches left there is gone (an emptied cache); the stamp lives in the build
# folder, so a fresh clone installs everything.
stamp="$BUILD/.install-deps.stamp"
inputs() {
  cat scripts/install-deps.sh scripts/fetch-*.sh | sha256sum
  echo "${IDSNAP_FACE_MODEL_DIR:-} ${IDSNAP_FACEEVAL_DIR:-} ${XDG_CACHE_HOME:-} ${HOME:-}"
  scripts/fetch-face-model.sh --made
  scripts/fetch-faceeval.sh --made
}
now=$(inputs)
installed=false
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$now" ]; then
  ./scripts/install-deps.sh
  installed=true
  # What the fetches left now, so the next start compares with it.
  now=$(inputs)
fi

# A configured build folder needs no configure step: ninja runs cmake again
# by itself when a CMakeLists or a globbed folder changes. New packages may
# change what cmake finds, so it runs after an install too.
if $installed || [ ! -f "$BUILD/build.ninja" ] || [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
$installed && echo "$now" >"$stamp"

# Only the program and what ships beside it; tests and benchmarks build in ./test.sh.
cmake --build "$BUILD" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target idsnap
exec "$BUILD/bin/idsnap" "$@"
