#!/bin/sh
# Runs the test suite of a build folder in shards: the tests are dealt out
# over a number of processes (GTEST_TOTAL_SHARDS), each running its share in
# one process in a fixed shuffled order, as many processes at a time as there
# are cores. The sanitizer stage runs so: a sanitized process takes about a
# second to start, which a process per test would pay 1300 times, and every
# test still runs under the sanitizers (the release stage has run each test
# in a process of its own). A passing run prints one line; a failing one what
# the failing shards printed.
#
#   scripts/run-test-shards.sh BUILD_DIR [SHARDS]
#
# SHARDS defaults to eight per core, small enough that the last shards to end
# leave no core idle for long.
set -e
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${MORVEX_BUILD_DIR:-build}}"
CORES="$(nproc)"
SHARDS="${2:-$((8 * CORES))}"
XDG_CONFIG_HOME="$(mktemp -d)"
LOGS="$(mktemp -d)"
export XDG_CONFIG_HOME LOGS BUILD_DIR SHARDS
export QT_QPA_PLATFORM=offscreen
trap 'rm -rf "$XDG_CONFIG_HOME" "$LOGS"' EXIT

# One shard, with its output in $LOGS/<index>.log and its exit code in
# $LOGS/<index>.rc. A shard that runs past 20 minutes is stopped and fails.
cat >"$LOGS/shard.sh" <<'EOF'
#!/bin/sh
i="$1"
GTEST_TOTAL_SHARDS="$SHARDS" GTEST_SHARD_INDEX="$i" \
  timeout --kill-after=30 1200 "$BUILD_DIR/morvex_tests" \
  --gtest_shuffle --gtest_random_seed=20261207 --gtest_brief=1 >"$LOGS/$i.log" 2>&1
echo $? >"$LOGS/$i.rc"
EOF
chmod +x "$LOGS/shard.sh"

START="$(date +%s)"
seq 0 $((SHARDS - 1)) | xargs -P "$CORES" -n 1 "$LOGS/shard.sh"

# The leak checker's own tracer now and then crashes while it stops the
# threads of a process whose tests have passed ("LeakSanitizer has
# encountered a fatal error"): a fault of the tool, not of a test. Such a
# shard is run once more; any other failure fails the run.
failed=0
retried=""
for i in $(seq 0 $((SHARDS - 1))); do
  [ "$(cat "$LOGS/$i.rc")" = 0 ] && continue
  if grep -q "LeakSanitizer has encountered a fatal error" "$LOGS/$i.log" &&
     grep -q "^\[  PASSED  \]" "$LOGS/$i.log" &&
     ! grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|\[  FAILED  \]" "$LOGS/$i.log"; then
    "$LOGS/shard.sh" "$i"
    retried="$retried $i"
    [ "$(cat "$LOGS/$i.rc")" = 0 ] && continue
  fi
  echo "---- shard $i of $SHARDS (exit $(cat "$LOGS/$i.rc")):"
  cat "$LOGS/$i.log"
  failed=1
done
[ "$failed" = 0 ] || exit 1
[ -n "$retried" ] && echo "Run once more after a crash of the leak checker itself: shards$retried"
TESTS="$(cat "$LOGS"/*.log | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' | awk '{s += $1} END {print s + 0}')"
echo "$TESTS tests passed in $SHARDS shards, $(($(date +%s) - START)) s"
