#!/usr/bin/env bash
# Installs what is missing, builds the application (only what it needs, not the tests) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)" --target BriskPDF
exec "$BUILD_DIR/app/BriskPDF" "$@"
