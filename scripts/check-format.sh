#!/usr/bin/env bash
# Checks every tracked .h and .cpp file under src, tests, tools, bench and fuzz against .clang-format.
# Prints the files whose formatting differs and exits non-zero when there is any.
# To mend a file: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi

clang-format --version
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
differing=0
while IFS= read -r -d '' file; do
  if ! clang-format --style=file --dry-run --Werror "$file" >/dev/null 2>"$report"; then
    # Anything but formatting differences (a .clang-format this version cannot read, say) stops
    # the check with clang-format's own words.
    if ! grep -q -- '-Wclang-format-violations' "$report"; then
      cat "$report" >&2
      echo "check-format: clang-format could not check $file" >&2
      exit 2
    fi
    echo "$file"
    differing=$((differing + 1))
  fi
done < <(git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'tools/*.h' 'tools/*.cpp' \
                               'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')

if [ "$differing" -gt 0 ]; then
  echo "check-format: $differing file(s) differ from .clang-format; run clang-format -i on them" >&2
  exit 1
fi
