#!/bin/sh
# Builds the program and shows its main job under Wine: a setup compiled from
# examples/commands.txt, then installed through all of the installer's dialogs. Installs
# what the machine lacks first.
set -eu
cd "$(dirname "$0")/.."
tools/install_deps.sh
tools/build.sh
python3 -m tools.demo --build build/windows --out build/demo
