#!/usr/bin/env bash
# Installs what is missing, builds, and starts PDF Varnel with the given PDF files.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" pdf-varnel
exec "$here/build/app/pdf-varnel" "$@"
