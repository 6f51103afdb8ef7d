#!/bin/sh
# browse config on the scripts beside this file: each script's answers against its .expected
# file, then the exit statuses of a line that is no operation and of usage errors.
# usage: browse_config_test.sh BROWSE
set -u
browse=$1
dir=$(dirname "$0")/browse
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for script in "$dir"/*.script; do
    name=$(basename "$script" .script)
    # Each script on a root of its own: the default namespaces persist below it.
    mkdir "$work/$name.root"
    "$browse" config --root "$work/$name.root" --script "$script" > "$work/$name.out" 2> "$work/$name.err"
    rc=$?
    if [ $rc -ne 0 ] || ! diff -u "$dir/$name.expected" "$work/$name.out"; then
        echo "FAIL $name (exit $rc)"; cat "$work/$name.err"; failed=1
    fi
done
# Below a root only the default namespaces' database and the bookmarks' are left.
[ -z "$(ls -A "$work"/*.root | grep -v '^NqConfigT\.db$\|^NqConfigT-master\.ind$\|^NqBookmarkDB\.db$\|^NqBookmarkDB-master\.ind$\|^$\|:$')" ] || {
    echo "FAIL: other files left below a root"; ls -A "$work"/*.root; failed=1; }
# The bookmarks outlive the run: a second one on the same root reads them.
printf 'get mark:totalBookmarks\nget mark:bookmark..0..4.title\nget mark:folders..1.title\n' > "$work/again.script"
"$browse" config --root "$work/mark.root" --script "$work/again.script" > "$work/again.out" 2>&1
printf 'mark:totalBookmarks int 4\nmark:bookmark..0..4.title string D\nmark:folders..1.title string Work\n' |
    diff -u - "$work/again.out" || { echo "FAIL: the bookmarks of a second run"; failed=1; }
# A line that is no operation ends the run with 1 and names the line; the lines before ran.
printf 'set tmp:a int 1\nset tmp:a float 1\nget tmp:a\n' > "$work/bad.script"
"$browse" config --script "$work/bad.script" > "$work/bad.out" 2> "$work/bad.err"
rc=$?
[ $rc -eq 1 ] || { echo "FAIL: a bad line exits $rc"; failed=1; }
[ "$(cat "$work/bad.out")" = "ok" ] || { echo "FAIL: output before the bad line"; failed=1; }
grep -q "bad.script:2:" "$work/bad.err" || { echo "FAIL: no line number"; cat "$work/bad.err"; failed=1; }
# Usage and file errors exit 2 with a message; --help exits 0.
for args in "" "frob" "config" "config --script $work/none" "config --root $work/none --script $dir/list.script" "config --bogus"; do
    # shellcheck disable=SC2086
    "$browse" $args > /dev/null 2> "$work/usage.err"
    rc=$?
    [ $rc -eq 2 ] && [ -s "$work/usage.err" ] || { echo "FAIL: '$args' exits $rc"; failed=1; }
done
"$browse" --help | grep -q "^usage: browse config" || { echo "FAIL: --help"; failed=1; }
exit $failed
