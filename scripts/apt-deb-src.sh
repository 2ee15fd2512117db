#!/usr/bin/env bash
# Writes deb-src entries for the package sources this machine's apt already
# uses, so that source packages come from the same archives as the binary ones
# and no archive is named anywhere else:
#   - every enabled stanza of <apt dir>/sources.list.d/*.sources whose Types
#     include "deb" (URIs, Suites, Components and Signed-By kept);
#   - every "deb ..." line of <apt dir>/sources.list and sources.list.d/*.list.
# Files with other names (say foo.list.disabled) are not read, as apt does not.
# Inputs: <apt configuration folder> <output stem>. Writes <stem>.sources (the
# deb822 stanzas) and <stem>.list (the one-line entries), each only when not
# empty, and prints the path of each file written; nothing is printed when no
# binary source is configured.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 <apt configuration folder> <output stem>" >&2; exit 2; }
etc=$1
out=$2
rm -f "$out.sources" "$out.list"

# deb822: stanzas are separated by blank lines, "#" lines are comments, and a
# line starting with white space continues the field before it (a Signed-By
# may hold a whole key block that way).
from_deb822() {
  awk '
    function flush(   i, k, types, enabled, n, t, is_deb) {
      if (nf == 0) return
      types = ""; enabled = "yes"
      for (i = 1; i <= nf; i++) {
        k = tolower(name[i])
        if (k == "types") types = value[i]
        if (k == "enabled") enabled = tolower(value[i])
      }
      gsub(/^[ \t]+|[ \t]+$/, "", enabled)
      if (enabled ~ /^(no|false|off|without|disable)$/) enabled = "no"
      n = split(types, t, /[ \t\n]+/); is_deb = 0
      for (i = 1; i <= n; i++) if (t[i] == "deb") is_deb = 1
      if (is_deb && enabled != "no") {
        print "Types: deb-src"
        for (i = 1; i <= nf; i++) {
          k = tolower(name[i])
          if (k == "uris" || k == "suites" || k == "components" || k == "signed-by")
            print name[i] ":" value[i]
        }
        print ""
      }
      nf = 0
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (nf > 0) value[nf] = value[nf] "\n" $0; next }
    {
      i = index($0, ":")
      if (i == 0) next
      nf++; name[nf] = substr($0, 1, i - 1); value[nf] = substr($0, i + 1)
    }
    END { flush() }' "$1"
}

# One-line format: "deb [options] uri suite [component...]" becomes the same
# line with deb-src, options kept.
from_one_line() {
  sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$1"
}

shopt -s nullglob
for f in "$etc"/sources.list.d/*.sources; do
  from_deb822 "$f" >>"$out.sources"
done
for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
  if [ -f "$f" ]; then from_one_line "$f" >>"$out.list"; fi
done
for f in "$out.sources" "$out.list"; do
  if [ -s "$f" ]; then echo "$f"; else rm -f "$f"; fi
done
