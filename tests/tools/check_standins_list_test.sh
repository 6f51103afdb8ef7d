#!/bin/sh
# check-standins --list on a planted tree and build: a stand-in of a built subsystem's function
# fails unless its real definition is in an archive of the build (a fall-back), its file names a
# later subsystem that gives the name, or the open list gives its reason; a later subsystem's
# function passes as not built yet; a name that no interface gives is not listed; a member
# function and a constructor are found by their class; an open line without its stand-in, and a
# comment naming a later subsystem that does not give the name, fail.
# usage: check_standins_list_test.sh CHECK_STANDINS CXX
set -e
check=$1
cxx=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir -p tree/x build/x/CMakeFiles/t.dir build/lib
cat > names <<'EOT'
# planted names
subsystem 5 Handset drivers
subsystem 11 Browser-suite framework core and device port
subsystem 13 Browser-suite UI toolkit
subsystem 14 Browser-suite content, storage and services
subsystem 17 Browser engine core
built 13
probe_driver_call 5
probe_later_call 14
probe_shared_call 11,14
probe_fallback_call 5
probe_open_call 5
Probe 13
Probe::run 5
EOT
printf 'probe_open_call the probe driver is not built yet\n' > open
printf 'void probe_fallback_call() {}\n' > tree/x/real.cpp
"$cxx" -c tree/x/real.cpp -o real.cpp.o
ar rcs build/lib/libreal.a real.cpp.o

fail() { echo "check_standins_list_test: $1" >&2; exit 1; }
# plant COMMENT BODY: the stand-in source and its object in the build.
plant() {
    printf '// A planted stand-in.%s\n%s\n' "$1" "$2" > tree/x/probe_standin.cpp
    "$cxx" -c tree/x/probe_standin.cpp -o build/x/CMakeFiles/t.dir/probe_standin.cpp.o
}
# expect RC LINE...: the list's exit code, and each LINE in its output.
expect() {
    want=$1
    shift
    rc=0
    "$check" --list build --root tree --names names --open open > out.txt 2> err.txt || rc=$?
    [ "$rc" = "$want" ] || fail "exit $rc, not $want, for: $(cat tree/x/probe_standin.cpp) $(cat out.txt err.txt)"
    for line in "$@"; do
        grep -qF "$line" out.txt || fail "no '$line' in: $(cat out.txt)"
    done
}
opened='void probe_open_call() {}'

plant "" "void probe_driver_call() {} $opened"
expect 1 "x/probe_standin.cpp: probe_driver_call [5]: FAIL: a stand-in of built subsystem 5 (Handset drivers)"
plant " Waits for the browser engine core." "void probe_driver_call() {} $opened"
expect 1 "x/probe_standin.cpp: probe_driver_call [5]: FAIL"
plant "" "void probe_shared_call() {} $opened"
expect 1 "x/probe_standin.cpp: probe_shared_call [11,14]: FAIL"
plant " Waits for the browser-suite content,
// storage and services." "void probe_shared_call() {} $opened"
expect 0 "x/probe_standin.cpp: probe_shared_call [11,14]: waits for subsystem 14 (Browser-suite content, storage and services), as its file says"
plant "" "void probe_later_call() {} void probe_unknown_call() {} $opened"
expect 0 "x/probe_standin.cpp: probe_later_call [14]: waits for subsystem 14 (Browser-suite content, storage and services), not built yet" \
    "x/probe_standin.cpp: probe_open_call [5]: open: the probe driver is not built yet"
grep -q probe_unknown_call out.txt && fail "a name no interface gives was listed"
plant "" "void probe_fallback_call() {} $opened"
expect 0 "x/probe_standin.cpp: probe_fallback_call [5]: the fall-back of links without the real one, lib/libreal.a(real.cpp.o)"
plant "" "struct Probe { Probe(); void run(); void other(); };
Probe::Probe() {} void Probe::run() {} void Probe::other() {} $opened"
expect 1 "x/probe_standin.cpp: Probe [13]: FAIL" "x/probe_standin.cpp: Probe::run [5]: FAIL"
grep -q "Probe::other" out.txt && fail "a member function no interface gives was listed"
# The open line's stand-in gone: the line must go too.
plant "" "void probe_later_call() {}"
expect 1 "open: probe_open_call: FAIL: no stand-in defines it any more"
# An object whose source is gone is not read.
plant "" "void probe_driver_call() {} $opened"
mv build/x/CMakeFiles/t.dir/probe_standin.cpp.o build/x/CMakeFiles/t.dir/gone_standin.cpp.o
plant "" "$opened"
expect 0
echo "check_standins_list_test: ok"
