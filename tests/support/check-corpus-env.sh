#!/usr/bin/env bash
# The corpus folder is read when the tests run: VARNEL_CORPUS_DIR set for a
# test run wins over the folder configured for the build, and each suite says
# how many corpus files it used (none when the folder holds no corpus).
# Usage: check-corpus-env.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/corpus"
printf '%%PDF-1.4\n%%%%EOF\n' >"$tmp/corpus/tiny.pdf"
size=$(stat -c %s "$tmp/corpus/tiny.pdf")
{
  printf 'file\tsource\tlicence\tbytes\tpages\tencrypted\tfeatures\tdamaged\tfirst_text\tnotes\n'
  printf 'tiny.pdf\tmade here\tnone\t%s\t0\tnone\t\tno\t\t\n' "$size"
} >"$tmp/corpus/MANIFEST.tsv"

run() {
  env -u VARNEL_CORPUS_REPORT VARNEL_CORPUS_DIR="$1" ctest --test-dir "$build" -R '^plat_testing$' -V 2>&1
}
out=$(run "$tmp/corpus") || { echo "$out"; exit 1; }
if ! grep -q "test_plat_testing: 1 corpus files used from $tmp/corpus\$" <<<"$out"; then
  echo "$out" | tail -20
  echo "FAIL: the run did not use VARNEL_CORPUS_DIR=$tmp/corpus"
  exit 1
fi
out=$(run "$tmp/none") || { echo "$out"; exit 1; }
if ! grep -q "test_plat_testing: no corpus found, 0 corpus files used" <<<"$out"; then
  echo "$out" | tail -20
  echo "FAIL: a run without a corpus does not say so"
  exit 1
fi
echo "corpus folder follows VARNEL_CORPUS_DIR"
