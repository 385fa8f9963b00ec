#!/usr/bin/env bash
# Installs the packages, builds the plug-in in Release and installs Mirelune.vst3 into ~/.vst3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/install-packages.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --parallel "$(nproc)"
cmake --install "$root/build"
echo "Installed $HOME/.vst3/Mirelune.vst3"
