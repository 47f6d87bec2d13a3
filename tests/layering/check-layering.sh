#!/usr/bin/env bash
# Checks the include rules of the source tree:
#  - only platform/pdf includes MuPDF headers;
#  - platform/ includes nothing of the program;
#  - a library includes only its own headers and those of lower layers;
#  - the program's entry point (app/main.cpp) is the top of every layer: it
#    may include any of them;
#  - the libraries without widgets (foundation's core, the application
#    services, the model, the drawing objects, the imposition model) include
#    no Qt Widgets header and nothing of the widget kit (platform/ui,
#    platform/pdfview), of the widget libraries above them or of the shell.
# A file belongs to the layer whose folder is the longest prefix of its path
# (foundation/widgets/X.h is of foundation/widgets, not of foundation).
# Usage: check-layering.sh [SOURCE_ROOT [QT_WIDGETS_INCLUDE_DIR]]
set -uo pipefail
root=${1:-.}
qt_widgets_dir=${2:-}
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
  function rank(path,   i, best, len) {
    best = -1; len = 0
    for (i = 1; i <= n; i++)
      if ((path == L[i] || index(path, L[i] "/") == 1) && length(L[i]) > len) { best = i; len = length(L[i]) }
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

# The libraries without widgets.
widgetless=(foundation services model shapes imposition)
# Qt Widgets headers: those of the installed module (less the few it shares
# with Qt Gui), else the usual names.
if [[ -z "$qt_widgets_dir" ]] && command -v qmake6 >/dev/null; then
  qt_widgets_dir="$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null)/QtWidgets"
fi
widget_headers=""
if [[ -d "$qt_widgets_dir" ]]; then
  gui_dir="$(dirname "$qt_widgets_dir")/QtGui"
  widget_headers=$(comm -23 <(ls "$qt_widgets_dir" | sort) <(ls "$gui_dir" 2>/dev/null | sort) | tr '\n' ' ')
fi
wl_list=$(IFS=' '; echo "${widgetless[*]}")
bad_widgets=$(for dir in "${widgetless[@]}"; do
          [[ -d "$dir" ]] && grep -rnE '#\s*include\s*[<"]' --include='*.h' --include='*.hpp' --include='*.cpp' "$dir"
        done | awk -v layers="$layer_list" -v widgetless="$wl_list" -v headers="$widget_headers" '
  function layer(path,   i, best, len) {
    best = ""; len = 0
    for (i = 1; i <= n; i++)
      if ((path == L[i] || index(path, L[i] "/") == 1) && length(L[i]) > len) { best = L[i]; len = length(L[i]) }
    return best
  }
  BEGIN {
    n = split(layers, L, " ")
    m = split(widgetless, W, " "); for (i = 1; i <= m; i++) WL[W[i]] = 1
    h = split(headers, H, " "); for (i = 1; i <= h; i++) QW[H[i]] = 1
    if (h == 0) fallback = 1
  }
  {
    file = $0; sub(/:.*/, "", file)
    if (!(layer(file) in WL)) next
    inc = $0; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*/, "", inc)
    why = ""
    if (inc ~ /^QtWidgets\//) why = "a Qt Widgets header"
    else if (inc in QW) why = "a Qt Widgets header"
    else if (fallback && inc ~ /^Q(Widget|Application|MainWindow|Dialog|TextEdit|LineEdit|Label|PushButton|AbstractButton|Style|StyleOption.*|Menu|MenuBar|ToolBar|ScrollArea|AbstractScrollArea|Frame|Splitter|Layout|[HV]BoxLayout|GridLayout|ComboBox|CheckBox|SpinBox|Slider|TableView|TreeView|ListView|Graphics.*)$/) why = "a Qt Widgets header"
    else if (index(inc, "platform/ui/") == 1 || index(inc, "platform/pdfview/") == 1) why = "the widget kit"
    else if (layer(inc) != "" && layer(inc) == "app") why = "the shell"
    else if (layer(inc) == "foundation/widgets" || layer(inc) == "shapes/editors" || layer(inc) == "imposition/editors") why = "a widget library"
    if (why != "") print file " includes " inc ": " why " in a library without widgets"
  }')
if [[ -n "$bad_widgets" ]]; then
  echo "$bad_widgets"; fail=1
fi

if (( fail )); then
  echo "layering: FAILED"; exit 1
fi
echo "layering: ok"
