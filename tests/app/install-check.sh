#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets: the
# installed tree, the desktop entry and AppStream metadata (validated), the
# installed program answering --version, and the installed program opening a
# file into a document window with the installed resources only (the source
# tree hidden where the machine allows it).
# Usage: install-check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
tmp=$(mktemp -d)
pid=""
cleanup() { [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
id=com.ostrelle.PDFVarnel
for f in bin/pdf-varnel bin/varnel-pdf "share/applications/$id.desktop" \
  "share/icons/hicolor/scalable/apps/$id.svg" "share/metainfo/$id.metainfo.xml" \
  lib/pdf-varnel/pdf-varnel-network.so lib/pdf-varnel/pdf-varnel-scripting.so share/pdf-varnel/icons/print.svg share/pdf-varnel/TesseractLanguages.plist \
  "share/pdf-varnel/PDF Varnel Imposition Templates.plist"; do
  [[ -e "$prefix/$f" ]] || fail "$f is not installed"
done
[[ ! -e "$prefix/share/pdf-varnel/desktop" ]] || fail "the desktop files went into the resources"
grep -qx 'Exec=pdf-varnel %F' "$prefix/share/applications/$id.desktop" || fail "Exec line"
grep -qx 'MimeType=application/pdf;' "$prefix/share/applications/$id.desktop" || fail "MimeType line"
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
version=$("$prefix/bin/pdf-varnel" --version)
[[ "$version" == "PDF Varnel "* ]] || fail "--version said: $version"
# Downloads run in the network module, opened at the first download, and
# scripts in the scripting module, opened at the first script: the program
# names neither Qt Network nor the script engine's Qt Qml.
needed=$(readelf -d "$prefix/bin/pdf-varnel" | grep NEEDED || true)
for lib in libQt6Network libQt6Qml; do
  if grep -q "$lib" <<<"$needed"; then
    fail "the program links $lib"
  fi
done

# A home of its own, the first run done.
home=$tmp/home
mkdir -p "$home/config/PDF Varnel" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"
cat > "$home/config/PDF Varnel/preferences.plist" <<'PL'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>VRL_FirstRun</key><string>NO</string>
<key>VRL_HasAgreedToEULA</key><true/>
<key>VRL_ShowAskAutoUpdateDialog</key><false/>
<key>ShowWelcomeScreenUponStartup</key><false/>
</dict></plist>
PL
doc=$tmp/one.pdf
printf '%%%%MediaBox 0 0 300 200\nBT /F1 24 Tf 40 100 Td (Installed) Tj ET\n' > "$tmp/page.txt"
printf '%%%%Font F1 Helvetica\n' | cat - "$tmp/page.txt" > "$tmp/page2.txt"
mutool create -o "$doc" "$tmp/page2.txt"

# A sanitizer build's options name suppression files in the source tree,
# which is hidden from the installed program below: the program reads copies.
for var in TSAN_OPTIONS LSAN_OPTIONS; do
  opts=${!var:-}
  [[ "$opts" == *suppressions=* ]] || continue
  file=${opts#*suppressions=}
  file=${file%%:*}
  [[ -r "$file" ]] || fail "$var names $file, which cannot be read"
  cp "$file" "$tmp/$var.supp"
  export "$var=${opts/suppressions=$file/suppressions=$tmp/$var.supp}"
done

run=("$prefix/bin/pdf-varnel" "$doc")
hidden=no
if [[ $(id -u) == 0 ]] && command -v unshare >/dev/null && unshare --mount true 2>/dev/null; then
  mkdir -p "$tmp/empty"
  run=(unshare --mount bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' hide-source "$tmp/empty" "$src" "${run[@]}")
  hidden=yes
fi
log=$tmp/app.log
env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" DISPLAY=:install-check \
  QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=varnel.launch.debug=true VARNEL_RESOURCE_DIR= \
  "${run[@]}" > "$log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -q "opened $doc" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "opened $doc in 1 window(s); resources from $prefix/share/pdf-varnel" "$log" \
  || { cat "$log" >&2; fail "the installed program did not open $doc with its installed resources"; }
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=""

# A script run by the installed program (without windows): the program finds
# its scripting module.
printf 'app.documents.item(1).pages.length\n' > "$tmp/count.js"
scripted=$(env -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" DISPLAY=:install-check \
  QT_QPA_PLATFORM=offscreen VARNEL_RESOURCE_DIR= \
  "${run[@]:0:${#run[@]}-2}" "$prefix/bin/pdf-varnel" --script "$tmp/count.js" --no-window "$doc" 2>"$tmp/script.err") \
  || fail "the installed program did not run a script: $(cat "$tmp/script.err")"
[[ "$scripted" == 1 ]] || fail "the installed program's script said: $scripted $(cat "$tmp/script.err")"
echo "install-check: installed into $prefix; opened a file with the installed resources and ran a script (source tree hidden: $hidden)"
