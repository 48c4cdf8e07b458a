#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it. Only the
# program is built, not the tests and benchmarks (./test.sh builds those), so
# that a first start waits for as little as it can.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -G Ninja
cmake --build build --target fleetscan-demo
exec build/bin/fleetscan-demo "$@"
