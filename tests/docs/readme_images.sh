#!/usr/bin/env bash
# Every picture README.md shows must be in the repository, and small: a missing file is a
# broken image for every visitor. Checks Markdown images ![text](path) and HTML <img src>;
# addresses (http:, https:) are left alone.
#   readme_images.sh REPO_DIR
set -euo pipefail
repo=$1
readme="$repo/README.md"
max_bytes=$((200 * 1024))
status=0
count=0
while IFS= read -r path; do
  case $path in http:* | https:* | "") continue ;; esac
  count=$((count + 1))
  file="$repo/${path#./}"
  if [ ! -f "$file" ]; then
    echo "README.md shows $path, which is not in the repository" >&2
    status=1
  elif git -C "$repo" rev-parse --git-dir > /dev/null 2>&1 &&
    git -C "$repo" check-ignore -q "${path#./}"; then
    # Present here but never committed: the visitor's copy would not have it.
    echo "$path is ignored by .gitignore, so it never reaches the repository" >&2
    status=1
  elif [ "$(stat -c %s "$file")" -gt "$max_bytes" ]; then
    echo "$path is $(($(stat -c %s "$file") / 1024)) KB; keep README pictures under 200 KB" >&2
    status=1
  fi
done < <(grep -oE '!\[[^]]*\]\([^) ]+|<img [^>]*src="[^"]+' "$readme" |
  sed -E 's/^!\[[^]]*\]\(//; s/^<img .*src="//')
if [ "$count" -eq 0 ]; then
  echo "found no pictures in README.md; has the image syntax changed?" >&2
  status=1
fi
[ $status -eq 0 ] && echo "README.md: all $count pictures are present"
exit $status
