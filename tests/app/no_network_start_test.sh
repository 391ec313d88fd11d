#!/usr/bin/env bash
# Starts the application (offscreen) under strace with fresh default settings and checks that it
# creates no internet socket. As a control, a second start with a promotion address in the user's
# settings file must show the connection attempt to it in the same trace.
# Usage: no_network_start_test.sh <BriskPDF executable>. Exit 77 = skipped.
set -u
APP=$1
command -v strace >/dev/null 2>&1 || { echo "skipped: strace is not installed"; exit 77; }
strace -qq -e trace=none true 2>/dev/null || { echo "skipped: tracing is not permitted here"; exit 77; }
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Runs the application for a few seconds under strace, writing the socket calls to $1.
run() { strace -f -qq -e trace=socket,connect -o "$1" timeout 6 "$APP" >"$1.log" 2>&1; }

fail=0
run "$WORK/default.trace"
if grep -E "socket\(AF_INET6?," "$WORK/default.trace"; then
  echo "the application made an internet socket with default settings"; fail=1
else
  echo "default settings: no internet socket"
fi

mkdir -p "$XDG_CONFIG_HOME/BriskPDF"
printf '[General]\nPromotionConfigURL=https://127.0.0.1:9/config.xml\n' >"$XDG_CONFIG_HOME/BriskPDF/BriskPDF.conf"
run "$WORK/configured.trace"
if grep -qE 'connect\(.*sin_port=htons\(9\), sin_addr=inet_addr\("127.0.0.1"\)' "$WORK/configured.trace"; then
  echo "configured address: the connection attempt is seen"
else
  echo "configured address: no connection attempt in the trace (the check above proves nothing)"; cat "$WORK/configured.trace.log"; fail=1
fi
exit $fail
