#!/bin/sh
# Builds Morvex with its tests and runs every test (installs what a fresh Debian 12
# machine lacks). The benchmarks and examples are built by scripts/build.sh.
set -e
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh --target morvex_tests
scripts/run-tests.sh "${MORVEX_BUILD_DIR:-build}"
