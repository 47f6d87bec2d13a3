#!/usr/bin/env bash
# Checks the include rules of the source tree:
#  - only platform/pdf includes MuPDF headers;
#  - platform/ includes nothing of the program;
#  - a library includes only its own headers and those of lower layers;
#  - the program's entry point (app/main.cpp) is the top of every layer: it
#    may include any of them.
set -uo pipefail
root=${1:-.}
cd "$root" || exit 2

# The layers, lowest first, as cmake/Varnel.cmake lists them.
mapfile -t layers < <(awk '/^set\(VARNEL_LAYERS/{on=1; next} on && /^\)/{exit} on && $2 ~ /^(plat_|varnel_)/ {print $1}' cmake/Varnel.cmake)
if (( ${#layers[@]} == 0 )); then echo "layering: cannot read VARNEL_LAYERS"; exit 2; fi
fail=0

bad=$(grep -rlE '#\s*include\s*[<"]mupdf/' --include='*.h' --include='*.hpp' --include='*.cpp' . \
      | grep -v '^\./platform/pdf/' | grep -v '^\./build' || true)
if [[ -n "$bad" ]]; then
  echo "MuPDF headers included outside platform/pdf:"; echo "$bad"; fail=1
fi

# Every quoted include of every layer's sources, checked in one pass:
# a file may include only headers of its own layer or of lower ones.
layer_list=$(IFS=' '; echo "${layers[*]}")
wrong=$(for dir in "${layers[@]}"; do
          [[ -d "$dir" ]] && grep -rnE '#\s*include\s*"' --include='*.h' --include='*.hpp' --include='*.cpp' "$dir"
        done | awk -v layers="$layer_list" -v top="app/main.cpp" '
  function rank(path,   i, best) {
    best = -1
    for (i = 1; i <= n; i++)
      if (path == L[i] || index(path, L[i] "/") == 1) best = i
    return best
  }
  BEGIN { n = split(layers, L, " ") }
  {
    file = $0; sub(/:.*/, "", file)
    if (file == top) next
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    if (rank(inc) > rank(file)) print file " includes " inc " from a higher layer"
  }')
if [[ -n "$wrong" ]]; then
  echo "$wrong"; fail=1
fi

if (( fail )); then
  echo "layering: FAILED"; exit 1
fi
echo "layering: ok"
