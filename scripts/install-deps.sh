#!/usr/bin/env bash
# Installs the Debian 12 packages PDF Varnel needs to build, run and test.
# Installs only what is missing. Works as root or through sudo; otherwise it
# prints the apt-get line to run and stops.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-image-formats-plugins qt6-svg-dev
  libgl-dev fonts-dejavu-core
  # scripting: the JavaScript engine (Qt Qml); the session bus for the script client
  qt6-declarative-dev dbus
  # MuPDF (static) and the libraries its archive needs
  libmupdf-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev
  libmujs-dev libfreetype-dev libjpeg-dev zlib1g-dev
  # fonts of the machine embedded (subset) for text the simple PDF fonts lack:
  # TrueType fonts, small ones, that cover the major scripts between them
  # (DejaVu: Latin, Greek, Cyrillic, Hebrew, Arabic; Lohit: Devanagari;
  # Garuda: Thai; WenQuanYi Micro Hei and Droid: Chinese, Japanese, Korean;
  # Symbola: emoji and symbols, in outlines)
  libfontconfig-dev fonts-droid-fallback fonts-wqy-microhei fonts-lohit-deva fonts-tlwg-garuda-ttf
  fonts-symbola
  # property lists, printing, regular expressions
  libplist-dev libcups2-dev libicu-dev libarchive-dev
  # Caps Lock state through XKB
  libx11-dev
  # image analysis (page skew)
  libleptonica-dev
  # text recognition and its English and orientation data
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-osd
  # scanning (SANE, with its test backend for the tests)
  libsane-dev sane-utils
  # text spoken aloud and into audio files (the engine and its audio output)
  libespeak-ng-dev espeak-ng-data libpcaudio-dev
  # spelling: Hunspell, its command-line checker (the benchmark's peer) and
  # the English and German dictionaries
  libhunspell-dev hunspell hunspell-en-us hunspell-de-de
  # desktop sounds (the freedesktop sound theme)
  libcanberra-dev sound-theme-freedesktop
  # Word 97-2003 documents (.doc) read by wv's converter, run as a process
  wv
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev qpdf poppler-utils mupdf-tools
  # formatting check, compiler cache
  clang-format-14 ccache
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizers' run-time
  clang-14 libclang-rt-14-dev
  # installing and packaging: the desktop entry and AppStream validators, dpkg-shlibdeps
  desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

cmd=(apt-get install -y "${missing[@]}")
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "These packages are missing. Install them with:" >&2
  echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" "${cmd[@]}"
