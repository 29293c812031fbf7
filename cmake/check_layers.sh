#!/usr/bin/env bash
# check_layers.sh SOURCE_DIR MANIFEST NM: fails (listing every offence) when a
# folder reaches a folder listed after it in MW_FOLDERS: by an #include, by a
# CMake link, or by an undefined symbol of one of its libraries that only a
# later folder defines. Weak symbols in a folder's sources are refused too:
# upward calls go through hook pointers set by startup/. tests/ is exempt.
set -euo pipefail
src=$1 manifest=$2 nm=${3:-nm}
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t folders < <(awk -F'\t' '$1 == "F" { print $2 }' "$manifest")
declare -A rank
for i in "${!folders[@]}"; do rank[${folders[$i]}]=$i; done
bad=0
offence() { echo "$*"; bad=1; }

# The folder an include path names: the longest folder that prefixes it, else
# "?" when its first part is a directory of the tree that is not a folder.
owner_of() {
  local path=$1 best="" f
  for f in "${folders[@]}"; do
    [[ $path == "$f"/* && ${#f} -gt ${#best} ]] && best=$f
  done
  if [ -n "$best" ]; then echo "$best"
  elif [[ $path == */* && -d $src/${path%%/*} ]]; then echo "?"
  fi
}

# Includes and weak symbols. A folder's files are those below it that no
# deeper folder owns (gui/ does not own gui/zgui/).
for f in "${folders[@]}"; do
  [ -d "$src/$f" ] || continue
  while IFS= read -r file; do
    [ "$(owner_of "${file#"$src"/}")" = "$f" ] || continue
    rel=${file#"$src"/}
    grep -nE '__attribute__ *\(\( *weak|#pragma +weak' "$file" | while IFS= read -r hit; do
      echo "$rel:${hit%%:*}: weak symbol (use a hook pointer set by startup/)"
    done >>"$work/offences" || true
    grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' "$file" |
      sed -E 's/^([0-9]+):[^"<]*["<]([^">]+).*/\1 \2/' >"$work/inc" || true
    while read -r line path; do
      if [[ $path == *..* ]]; then
        echo "$rel:$line: includes \"$path\": name the folder instead of a relative path" >>"$work/offences"
        continue
      fi
      to=$(owner_of "$path")
      [ -n "$to" ] || continue
      if [ "$to" = "?" ]; then
        echo "$rel:$line: includes \"$path\", which is not in a folder of MW_FOLDERS" >>"$work/offences"
      elif [ "${rank[$to]}" -gt "${rank[$f]}" ]; then
        echo "$rel:$line: includes \"$path\": $f may not use $to (listed after it)" >>"$work/offences"
      fi
    done <"$work/inc"
  done < <(find "$src/$f" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.inc' \) | sort)
done
if [ -s "$work/offences" ]; then cat "$work/offences"; bad=1; fi

# Links, and for each library archive its defined and undefined symbols.
declare -A folder_of
while IFS=$'\t' read -r kind f t archive linked; do
  [ "$kind" = T ] && folder_of[$t]=$f
done <"$manifest"
while IFS=$'\t' read -r kind f t archive linked; do
  [ "$kind" = T ] || continue
  for d in $linked; do
    g=${folder_of[$d]:-}
    if [ -n "$g" ] && [ "${rank[$g]}" -gt "${rank[$f]}" ]; then
      offence "$f: target $t links $d of $g (listed after it)"
    fi
  done
  if [ "$archive" != - ]; then
    [ -f "$archive" ] || { offence "$t: library $archive not built"; continue; }
    "$nm" -g --defined-only "$archive" | awk -v r="${rank[$f]}" 'NF == 3 { print r, "D", $3 }' >>"$work/syms"
    "$nm" -u "$archive" | awk -v r="${rank[$f]}" -v t="$t" 'NF == 2 { print r, "U", $2, t }' >>"$work/syms"
  fi
done <"$manifest"
if [ -s "$work/syms" ]; then
  awk -v folders="${folders[*]}" '
    BEGIN { n = split(folders, name, " ") }
    $2 == "D" { if (!($3 in low) || $1 < low[$3]) low[$3] = $1; next }
    { use[NR] = $0 }
    END {
      for (k in use) {
        split(use[k], u, " ")
        if ((u[3] in low) && low[u[3]] > u[1])
          printf "%s: library %s uses %s, defined only in %s (listed after it)\n", name[u[1] + 1], u[4], u[3], name[low[u[3]] + 1]
      }
    }' "$work/syms" | sort -u >"$work/symoffences"
  if [ -s "$work/symoffences" ]; then cat "$work/symoffences"; bad=1; fi
fi

if [ "$bad" = 0 ]; then echo "layers: ${#folders[@]} folders, every include, link and symbol points down"; fi
exit "$bad"
