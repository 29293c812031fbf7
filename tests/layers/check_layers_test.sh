#!/usr/bin/env bash
# The layering check on small made-up trees: each case must be caught with a
# message naming the file or library and the folder reached, and a tree that
# only points down must pass.
set -uo pipefail
check=$1
cc=${2:-cc}
nm=${3:-nm}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME: a fresh tree with folders low, mid, mid/sub, high (in that order).
tree() {
  root=$work/$1
  mkdir -p "$root"/{low,mid/sub,high,tests/low}
  printf 'F\tlow\nF\tmid\nF\tmid/sub\nF\thigh\n' >"$root/layers.txt"
  echo '#include "low/low.h"' >"$root/mid/mid.cpp"
  echo '#include "mid/mid.h"' >"$root/mid/sub/sub.cpp"
  echo '#include "high/high.h"' >"$root/tests/low/low_test.cpp"  # tests may use anything
  echo '#include <sys/stat.h>' >"$root/high/high.cpp"
}
# archive NAME FOLDER C-SOURCE: a library of the tree, listed in its manifest.
archive() {
  printf '%s\n' "$3" | "$cc" -c -x c - -o "$root/$1.o" && ar rc "$root/lib$1.a" "$root/$1.o"
  printf 'T\t%s\t%s\t%s\t\n' "$2" "$1" "$root/lib$1.a" >>"$root/layers.txt"
}
# expect STATUS PATTERN: runs the check on the current tree.
expect() {
  out=$(bash "$check" "$root" "$root/layers.txt" "$nm" 2>&1)
  status=$?
  if [ "$status" != "$1" ] || ! grep -qE -- "$2" <<<"$out"; then
    echo "case ${root##*/}: wanted status $1 and /$2/, got $status:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

tree clean
archive lowlib low 'int low_value(void) { return 1; }'
archive midlib mid 'int low_value(void); int mid_value(void) { return low_value(); }'
expect 0 'every include, link and symbol points down'

tree include_up
echo '#include "high/high.h"' >>"$root/mid/mid.cpp"
expect 1 '^mid/mid.cpp:2: includes "high/high.h": mid may not use high'

tree nested_folder_up
echo '  #  include "mid/sub/sub.h"' >"$root/mid/mid.h"
expect 1 '^mid/mid.h:1: includes "mid/sub/sub.h": mid may not use mid/sub'

tree relative_include
echo '#include "../high/high.h"' >"$root/low/low.cpp"
expect 1 '^low/low.cpp:1: includes "../high/high.h": name the folder'

tree not_a_folder
echo '#include "tests/low/helper.h"' >"$root/low/low.cpp"
expect 1 'low/low.cpp:1: includes "tests/low/helper.h", which is not in a folder'

tree weak_symbol
echo 'extern int mapx __attribute__((weak));' >"$root/low/low.cpp"
expect 1 '^low/low.cpp:1: weak symbol'

tree link_up
printf 'T\tlow\tlowlib\t-\thighlib\nT\thigh\thighlib\t-\t\n' >>"$root/layers.txt"
expect 1 '^low: target lowlib links highlib of high'

tree symbol_up
archive lowlib low 'extern int high_value; int low_value(void) { return high_value; }'
archive highlib high 'int high_value = 3;'
expect 1 '^low: library lowlib uses high_value, defined only in high'

tree symbol_also_below
archive lowlib low 'int shared_value = 1;'
archive midlib mid 'extern int shared_value; int mid_value(void) { return shared_value; }'
archive highlib high 'int mid_value(void); int high_value(void) { return mid_value(); }'
expect 0 'points down'

[ "$failures" = 0 ] && echo "layer check: every case caught"
exit "$((failures > 0))"
