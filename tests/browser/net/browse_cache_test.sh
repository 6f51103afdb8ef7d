#!/bin/sh
# browse cache: key hashes and slots beside Python's reading of the hash, entries kept in
# DIR/sys/cache from one run to the next, a fixed segment of another size refused, deletion,
# a foreign file recreated, and usage errors.
# usage: browse_cache_test.sh BROWSE
set -u
browse=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
run() { # script text; output in $work/out
    printf '%b' "$1" > "$work/script"
    "$browse" cache --root "$work/root" --script "$work/script" > "$work/out" 2> "$work/err"
}
expect() { # what, expected text
    printf '%b' "$2" > "$work/expected"
    diff -u "$work/expected" "$work/out" > "$work/diff" || { echo "FAIL $1"; cat "$work/diff" "$work/err"; failed=1; }
}
mkdir -p "$work/root"
# Hashes beside Python's.
keys="abc http://example.com/ http://h/0@ x"
script=""
for k in $keys; do script="${script}hash $k\n"; done
run "$script"
python3 - $keys > "$work/expected.py" <<'PY'
import sys
for k in sys.argv[1:]:
    h = 0
    for b in k.encode():
        h = ((h << 6) | b) & 0xffffffff
        h ^= h >> 22
    print("hash %s 0x%x slot %d" % (k, h, h & 127))
PY
diff -u "$work/expected.py" "$work/out" || { echo "FAIL hashes"; failed=1; }
run "put http://a/ 1 hello world\nput http://a/ 0 sixteen bytes!!!\nput http://b/ 0 too short\nget http://a/ 1\nlist\n"
expect "first run" "ok\nok\nfail\nhttp://a/ 1 hello world\nentry 4 http://b/\nentry 68 http://a/\nend 2\n"
# The next run reads what the first flushed: b was never written to the file.
run "get http://a/ 1\nget http://a/ 0\nget http://b/ 0\nlist\ndelete http://a/\ndelete http://a/\nlist\n"
expect "second run" "http://a/ 1 hello world\nhttp://a/ 0 sixteen bytes!!!\nnone\nentry 68 http://a/\nend 1\nok\nfail\nend 0\n"
# A file that is no cache is recreated empty.
printf 'not a block store' > "$work/root/sys/cache"
run "list\nput http://c/ 2 again\nget http://c/ 2\n"
expect "foreign file" "end 0\nok\nhttp://c/ 2 again\n"
# A line that is no command ends the run with 1; usage errors exit 2.
run "list\nbogus\nlist\n"
[ $? -eq 1 ] && grep -q "script:2:" "$work/err" || { echo "FAIL: a bad line"; failed=1; }
for args in "cache" "cache --script $work/none" "cache --root $work/root" "cache --bogus x --script $work/script"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/usage.err" ] || { echo "FAIL: '$args' exits $rc"; failed=1; }
done
exit $failed
