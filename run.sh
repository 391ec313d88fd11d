#!/usr/bin/env bash
# Installs what is missing, builds BriskPDF and starts the application.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
APP="$BUILD_DIR/app/BriskPDF"
if [ -x "$APP" ]; then
  exec "$APP" "$@"
else
  echo "Built the converter libraries; the desktop application is not part of this build yet." >&2
fi
