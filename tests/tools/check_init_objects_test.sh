#!/bin/sh
# check-init-objects on a small tree and small links: an init object (a class derived from
# NqInitObject, directly or through another one) whose object file an archive link dropped fails
# the check and is named; the same archive linked whole passes; a missing image is skipped (77).
# usage: check_init_objects_test.sh CHECK_INIT_OBJECTS CXX
set -e
check=$1
cxx=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir -p browser/core browser/apps
cat > browser/core/init.h <<'H'
class NqInitObject {
  public:
    explicit NqInitObject(int level) : fLevel(level) {}
    virtual void Init() {}
    int fLevel;
};
H
cat > browser/core/used.cpp <<'C'
#include "browser/core/init.h"
namespace {
class UsedInit : public NqInitObject {
  public:
    UsedInit() : NqInitObject(1) {}
    void Init() override {}
};
UsedInit gUsed;
} // namespace
int used_value() { return gUsed.fLevel; }
C
cat > browser/apps/scheme.cpp <<'C'
#include "browser/core/init.h"
class LevelInit : public NqInitObject {
  public:
    LevelInit(int level) : NqInitObject(level) {}
    void Init() override {}
};
namespace {
class SchemeInit final : public LevelInit {
  public:
    SchemeInit() : LevelInit(2) {}
    void Init() override {}
};
SchemeInit gScheme;
} // namespace
C
printf 'int used_value();\nint main() { return used_value() - 1; }\n' > main.cpp
for f in browser/core/used browser/apps/scheme main; do "$cxx" -I. -c "$f.cpp" -o "$f.o"; done
ar rcs libsuite.a browser/core/used.o browser/apps/scheme.o
fail() { echo "check_init_objects_test: $1" >&2; exit 1; }

"$cxx" main.o libsuite.a -o dropped
if "$check" --root . dropped > out.txt 2> err.txt; then fail "an image without SchemeInit passed"; fi
grep -q "2 of 3 init objects of the sources are not linked" err.txt || fail "unexpected: $(cat err.txt)"
grep -q "^  SchemeInit (browser/apps/scheme.cpp)" err.txt || fail "SchemeInit not named: $(cat err.txt)"
grep -q "^  LevelInit (browser/apps/scheme.cpp)" err.txt || fail "LevelInit not named: $(cat err.txt)"
grep -q "^linked  UsedInit (browser/core/used.cpp)" out.txt || fail "UsedInit not listed: $(cat out.txt)"

"$cxx" main.o -Wl,--whole-archive libsuite.a -Wl,--no-whole-archive -o whole
"$check" --root . whole > out.txt 2> err.txt || fail "the whole archive failed: $(cat err.txt)"
grep -q "all 3 init objects of the sources are linked" out.txt || fail "unexpected: $(cat out.txt)"

set +e
"$check" --root . absent > out.txt 2>&1
rc=$?
set -e
test "$rc" = 77 || fail "a missing image answered $rc, not 77 (skipped)"
echo "check_init_objects_test: ok"
