#!/bin/sh
# The manual must lint clean: mandoc -Tlint, else groff -ww.
page=$1
if command -v mandoc >/dev/null 2>&1; then
  # Cross-references are looked up among the manuals installed here, which
  # says nothing about this page; every other message counts.
  out=$(mandoc -Tlint -W style "$page" 2>&1 |
        grep -v -e 'referenced manual not found' -e 'outdated mandoc.db')
elif command -v groff >/dev/null 2>&1; then
  out=$(groff -ww -mdoc -Tutf8 -z "$page" 2>&1)
else
  echo "neither mandoc nor groff is installed; skipped"
  exit 77
fi
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  exit 1
fi
