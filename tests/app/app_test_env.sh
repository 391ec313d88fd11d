# Sourced by the tests that run the real application: the checks and the private set-up they share.

# Ends the test as skipped (exit 77) when one of the tools is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# A work folder $WORK removed at exit, holding the application's private home, settings, cache and
# runtime folders; sanitizer options for a program stopped from outside (its leaks are checked by
# the offscreen widget tests, and the X keyboard library reads strings in a way strict string
# checks reject).
make_private_home() {
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:detect_leaks=0"
}
