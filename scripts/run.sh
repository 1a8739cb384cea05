#!/usr/bin/env bash
# Installs what is missing, builds Kvillar and starts it. Arguments go to the program, e.g.
#   scripts/run.sh --backend sim
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kvillar
exec build/app/kvillar "$@"
