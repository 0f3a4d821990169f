#!/bin/sh
# Builds the program and shows its main job under Wine: a setup compiled from
# examples/commands.txt, then installed through all of the installer's dialogs.
set -eu
cd "$(dirname "$0")/.."
tools/build.sh
python3 tools/demo.py --build build/windows --out build/demo
