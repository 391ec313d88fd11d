#!/usr/bin/env bash
# ./run.sh builds only what the application needs and then starts it.
# 1. run.sh, copied beside a dependency installer and a cmake that only record their calls, builds
#    the application's target alone and starts the program it built, passing its arguments on.
# 2. In the test's own build tree, that target's build plan holds no test program or test source.
# Usage: run_script_test.sh <source dir> <build dir>
set -u
SRC=$1
BUILD=$2
command -v ninja >/dev/null 2>&1 || { echo "skipped: ninja is not installed"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$WORK/repo/scripts" "$WORK/bin"
cp "$SRC/run.sh" "$WORK/repo/run.sh"
printf '#!/bin/sh\necho deps >>"%s/calls"\n' "$WORK" >"$WORK/repo/scripts/install-deps.sh"
# The recording cmake: a build call makes an application that records how it was started.
cat >"$WORK/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "cmake \$*" >>"$WORK/calls"
if [ "\$1" = "--build" ]; then
  mkdir -p "\$2/app"
  printf '#!/bin/sh\necho "started \$*" >>"$WORK/calls"\n' >"\$2/app/BriskPDF"
  chmod +x "\$2/app/BriskPDF"
fi
STUB
chmod +x "$WORK/bin/cmake" "$WORK/repo/scripts/install-deps.sh"
(cd "$WORK" && PATH="$WORK/bin:$PATH" BUILD_DIR="$WORK/build" bash repo/run.sh one.pdf) >"$WORK/out" 2>&1 \
  || { cat "$WORK/out"; fail "run.sh failed"; }
cat "$WORK/calls"
build=$(grep -- '^cmake --build' "$WORK/calls") || fail "run.sh built nothing"
[ "$(grep -c -- '^cmake --build' "$WORK/calls")" -eq 1 ] || fail "run.sh built more than once"
echo "$build" | grep -qE -- '--target BriskPDF( |$)' || fail "run.sh builds more than the application: $build"
grep -qx 'started one.pdf' "$WORK/calls" || fail "run.sh did not start the application with its arguments"
grep -q 'not part of this build' "$WORK/out" && fail "run.sh printed the fallback message"

# The application's build plan in this build tree.
# Paths inside the source tree are taken relative to it, so the tree's own location cannot match.
src_abs=$(cd "$SRC" && pwd -P)
inputs=$(ninja -C "$BUILD" -t inputs BriskPDF | sed "s|^$src_abs/||") || fail "ninja cannot list the application's inputs"
[ -n "$inputs" ] || fail "the application's build plan is empty"
echo "$inputs" | grep -q '^app/' || fail "the application's build plan holds none of its own sources"
if echo "$inputs" | grep -E '(^|/)tests/|gtest|_tests(\.|$)'; then fail "the application's build plan holds tests"; fi
echo "ok: run.sh builds the application alone and starts it"
