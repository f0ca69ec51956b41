#!/usr/bin/env bash
# Checks the layout of the C++ lines a change touches against .clang-format (clang-format 14): the lines
# that differ between the merge base with main and HEAD; on main itself (a fresh clone of it), every line
# changed since the commit that brought in .clang-format. Prints what clang-format would make of them and
# exits with 1 when it would change any.
# Lines a change does not touch are left as they are laid out (hand-laid tables among them).
#
#   scripts/format-check.sh [<base commit>]
#
# To apply the layout to the lines changed since a commit in the working tree:
#   git clang-format-14 --binary clang-format-14 <commit>
set -euo pipefail
cd "$(dirname "$0")/.."

fmt=$(command -v clang-format-14 || command -v clang-format || true)
gcf=$(command -v git-clang-format-14 || command -v git-clang-format || true)
if [ -z "$fmt" ] || [ -z "$gcf" ]; then
  echo "format check: clang-format and git-clang-format are missing (scripts/deps.sh installs them)" >&2
  exit 1
fi

base=${1:-}
if [ -z "$base" ]; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref" || true)
      break
    fi
  done
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    # On main itself: every line changed since the layout rule came in.
    base=$(git log -1 --format=%H -- .clang-format)
    if [ -z "$base" ]; then
      echo "format check: no .clang-format in the history to compare with"
      exit 0
    fi
  fi
fi

# The C++ sources the change touches, without the generated tables.
mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" HEAD -- '*.cpp' '*.h' |
                     grep -v -x -e 'src/platform/sjistables.cpp' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "format check: no C++ lines changed since $(git rev-parse --short "$base")"
  exit 0
fi

out=$("$gcf" --binary "$fmt" --style file --diff "$base" HEAD -- "${files[@]}" || true)
case "$out" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "format check: the ${#files[@]} changed files' new lines are laid out as .clang-format says" ;;
  *)
    printf '%s\n' "$out"
    echo "format check: the lines above are not laid out as .clang-format says (changes since $(git rev-parse --short "$base"))" >&2
    exit 1 ;;
esac
