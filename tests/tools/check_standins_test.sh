#!/bin/sh
# check-standins on small links: a stand-in that wins while an archive of the link holds the real
# definition fails the check; the same link with the real one named as undefined passes, and so
# does a link whose archives have no real definition. The archives' definitions are cached from
# link to link: an archive that changed is read again.
# usage: check_standins_test.sh CHECK_STANDINS CXX
set -e
check=$1
cxx=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf 'void probe_init();\nint main() { probe_init(); return 0; }\n' > main.cpp
printf 'void probe_init() {}\n' > probe_standin.cpp
printf 'int probe_real_used;\nvoid probe_init() { probe_real_used = 1; }\n' > probe_real.cpp
printf 'int probe_other_value = 1;\n' > probe_other.cpp
for f in main probe_standin probe_real probe_other; do "$cxx" -c "$f.cpp" -o "$f.cpp.o"; done
ar rcs libprobe.a probe_real.cpp.o
ar rcs libprobe_standin.a probe_standin.cpp.o

link() { "$cxx" main.cpp.o "$@" -Wl,-Map=app.map -o app; }
fail() { echo "check_standins_test: $1" >&2; exit 1; }

# The stand-in archive comes first: its member satisfies the call, the real one is never pulled.
link libprobe_standin.a libprobe.a
if "$check" app 2> out.txt; then fail "a stand-in that won over the real definition passed"; fi
grep -q "_Z10probe_initv: the stand-in in libprobe_standin.a(probe_standin.cpp.o) won over libprobe.a(probe_real.cpp.o)" out.txt ||
    fail "unexpected message: $(cat out.txt)"
test ! -e app.map || fail "the map was not removed"
ls standins-cache/*libprobe.a > /dev/null 2>&1 || fail "no cached listing of libprobe.a"

# Named as undefined, the real one is pulled in first and the stand-in is not linked.
link -Wl,--undefined=_Z10probe_initv libprobe.a libprobe_standin.a
"$check" app || fail "the real definition was linked, yet the check failed"

# No real definition in the link: the stand-in is what there is.
link libprobe_standin.a
"$check" app || fail "a stand-in without a real definition failed the check"
# libprobe.a made again without the real definition: the cached listing of the old one must not
# be used, so the same link now passes.
rm libprobe.a
ar rcs libprobe.a probe_other.cpp.o
link libprobe_standin.a libprobe.a
"$check" app || fail "the cached listing of a changed archive was used"
echo "check_standins_test: ok"
