#!/bin/sh
# archives.sh JRUN CLASSES ARCHIVES MAIN...: each program run from the jar, the stored zip and the
# packed archive in ARCHIVES prints what it prints from the directory CLASSES and ends with the
# same status; a class path entry that is no archive is skipped with a message.
jrun=$1 classes=$2 archives=$3
shift 3
failed=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf 'no archive at all, just some words' > "$out/junk.jar"
for main in "$@"; do
    "$jrun" -cp "$classes" "$main" > "$out/dir.txt" 2> "$out/dir.err"
    want=$?
    for archive in programs.jar stored.zip packed.vpk; do
        "$jrun" -cp "$out/junk.jar:$archives/$archive" "$main" > "$out/got.txt" 2> "$out/got.err"
        got=$?
        if [ $got -ne $want ] || ! cmp -s "$out/dir.txt" "$out/got.txt"; then
            echo "FAIL $main from $archive: status $got, from the directory $want"
            diff "$out/dir.txt" "$out/got.txt" | head -20
            failed=1
        elif ! grep -q "junk.jar is neither a directory nor an archive" "$out/got.err"; then
            echo "FAIL $main from $archive: no message for the entry that is no archive"
            failed=1
        else
            echo "ok $main from $archive"
        fi
    done
done
exit $failed
