#!/bin/sh
# How the archive, PDF and database files beside this script were made
# (Debian 12: zip, p7zip-full, gzip, ghostscript, sqlite3). The tests read the
# files as they are checked in, so running them needs none of these programs;
# run this to make them afresh.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=UTC
seq 1 400 >"$work/numbers.txt"
printf 'stored as it is\n' >"$work/short.txt"
# One entry deflated, one stored (too short to shrink), with an archive comment.
(cd "$work" && zip -q -X deflated.zip numbers.txt short.txt &&
    echo 'an archive comment' | zip -q -z deflated.zip)
mv "$work/deflated.zip" .
# Written to a pipe, which zip cannot seek back in: its entry has a data
# descriptor after the data.
seq 1 300 | zip -q -X - - | cat >streamed.zip
# ZIP64 records (-fz) in a small archive.
(cd "$work" && zip -q -X -fz zip64.zip numbers.txt short.txt)
mv "$work/zip64.zip" .
(cd "$work" && 7z a -bd -bso0 archive.7z numbers.txt short.txt)
mv "$work/archive.7z" .
gzip -n -9 -c "$work/numbers.txt" >single.gz
# Two members, the second with its name kept (FNAME).
gzip -c "$work/short.txt" >"$work/named.gz"
cat single.gz "$work/named.gz" >members.gz
gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o ghostscript.pdf -c \
    '/Helvetica findfont 20 scalefont setfont 72 720 moveto (Narezka) show showpage'
# An incremental update: a new Info dictionary, an xref section and a
# trailer whose /Prev points at the first, appended after the first %%EOF.
python3 - ghostscript.pdf updated.pdf <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
size = int(re.search(rb"/Size (\d+)", data).group(1))
body = data + b"%d 0 obj\n<< /Title (Updated) >>\nendobj\n" % size
xref = len(body)
body += b"xref\n%d 1\n%010d 00000 n \n" % (size, len(data))
body += b"trailer\n<< /Size %d /Prev %d /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
    size + 1, prev, size, xref)
open(sys.argv[2], "wb").write(body)
PY
for size in 1024 4096; do
    rm -f "sqlite$size.db"
    sqlite3 "sqlite$size.db" "PRAGMA page_size=$size; CREATE TABLE t(n, s);
        INSERT INTO t VALUES (1, 'one'), (2, 'two'); CREATE INDEX ts ON t(s);"
done
