#!/usr/bin/env bash
# Installs what is missing, builds the release program with the demo
# data.bar, and starts it on that data. Arguments go to the program (see
# `./run.sh --help`): for example `./run.sh --headless --frames 100
# --frame-png frame.png`. Without a display the program runs headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target skarnwold-pik demo_data
exec build/release/skarnwold-pik --data build/release/data "$@"
