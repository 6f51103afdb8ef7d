#!/bin/sh
# browse fetch --describe over the selection tests' key files (provisioning/*.keys): every case
# without an application id or port prints the lines the file expects (pointers as '@') and
# exits 0, a case without expect lines exits 3; then --proxy, the default access point, and bad
# options and files. Usage: browse_proxy_test.sh BROWSE
browse=$1
dir=$(dirname "$0")/provisioning
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
ran=0

check() { # NAME WANT-RC WANT-FILE browse-args...
    name=$1 want_rc=$2 want=$3
    shift 3
    "$browse" fetch "$@" >"$work/out" 2>"$work/err"
    rc=$?
    sed 's/0x[0-9a-f]*/@/g' "$work/out" >"$work/got"
    if [ "$rc" != "$want_rc" ] || ! cmp -s "$work/got" "$want"; then
        echo "FAIL $name: exit $rc (want $want_rc)"
        diff "$want" "$work/got"
        cat "$work/err"
        fail=1
    fi
    ran=$((ran + 1))
}

for file in "$dir"/*.keys; do
    # One case a block: its URL, then its expect lines.
    awk -v out="$work/case" '
        /^# case / { n++; f = out "." n; printf "" > f; print $3 " " ($4 == "" ? "-" : $4) > (f ".url"); next }
        /^# expect / && n { sub(/^# expect /, ""); print >> (out "." n); next }
    ' "$file"
    for url_file in "$work"/case.*.url; do
        [ -e "$url_file" ] || continue
        expect=${url_file%.url}
        read -r url extra <"$url_file"
        if [ "$extra" = "-" ]; then
            if [ -s "$expect" ]; then want_rc=0; else want_rc=3; fi
            check "$(basename "$file") $url" $want_rc "$expect" --config "$file" --describe "$url"
        fi
        rm -f "$url_file" "$expect"
    done
done
[ "$ran" -ge 12 ] || { echo "FAIL only $ran key-file cases ran"; fail=1; }

printf '@(browser:pxlogical..0.pxphysical..0) [127.0.0.1/8080/8080/0:unsec(0)]@127.0.0.1:8080 over (1, 0)\n' >"$work/want"
check "--proxy http" 0 "$work/want" --proxy http://127.0.0.1:8080 --describe http://a.test/
printf '@(browser:pxlogical..0.pxphysical..0) 0/9201/10.0.0.1 over (1, 0)\n' >"$work/want"
check "--proxy wsp" 0 "$work/want" --proxy wsp://10.0.0.1:9201 --describe http://a.test/
printf '@(browser:pxlogical..0.pxphysical..0) 0/9203/10.0.0.1 over (1, 0)\n' >"$work/want"
check "--proxy wsps" 0 "$work/want" --proxy wsps://10.0.0.1:9203 --describe http://a.test/
printf '@(;direct) [0.0.0.0/8080/8080/8080:sec(1)]@a.test:8080 over (1, 0)\n' >"$work/want"
check "internet access point" 0 "$work/want" --describe http://a.test:8080/
: >"$work/want"
check "port above 65535" 3 "$work/want" --describe http://a.test:65536/
for bad in ftp://h:1 http://h http://h:0 http://h:65536 http://:80 wsp://h:1x; do
    check "--proxy $bad" 2 "$work/want" --proxy "$bad" --describe http://a.test/
done
check "missing file" 2 "$work/want" --config "$work/none" --describe http://a.test/
printf 'browser:pxlogical..0.proxy-id\n' >"$work/bad.keys"
check "key without value" 2 "$work/want" --config "$work/bad.keys" --describe http://a.test/
printf 'no key syntax\n' >"$work/bad.keys"
check "malformed key" 2 "$work/want" --config "$work/bad.keys" --describe http://a.test/
check "bad --proxy of a fetch" 2 "$work/want" --proxy ftp://h:1 http://a.test/
check "missing file of a fetch" 2 "$work/want" --config "$work/none" http://a.test/
exit $fail
