#!/usr/bin/env bash
# Checks the include rules of the source tree:
#  - only platform/pdf includes MuPDF headers;
#  - platform/ includes nothing of the program;
#  - a library includes only its own headers and those of lower layers.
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

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [[ "$1" == "${layers[$i]}" || "$1" == "${layers[$i]}/"* ]] && { echo "$i"; return; }
  done
  echo -1
}

for i in "${!layers[@]}"; do
  dir=${layers[$i]}
  [[ -d "$dir" ]] || continue
  while IFS=: read -r file _ inc; do
    target=$(sed -E 's/.*#\s*include\s*"([^"]+)".*/\1/' <<<"$inc")
    r=$(rank_of "$target")
    if (( r > i )); then
      echo "$file includes $target from a higher layer"; fail=1
    fi
  done < <(grep -rnE '#\s*include\s*"' --include='*.h' --include='*.hpp' --include='*.cpp' "$dir" || true)
done

if (( fail )); then
  echo "layering: FAILED"; exit 1
fi
echo "layering: ok"
