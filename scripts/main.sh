#!/usr/bin/env bash
# The main job: sets up a fresh machine, builds the project, creates the
# default repository (an embedded SQLite file) with the sample schema when it
# does not exist yet, and shows its classes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

zelex="$root/build/tools/zelex/zelex"
repo="${XDG_DATA_HOME:-$HOME/.local/share}/zelex/default.zrep"
if [ ! -f "$repo" ]; then
  "$zelex" init --schema "$root/schemas/network.schema"
fi
echo "Repository: $repo"
"$zelex" classes
