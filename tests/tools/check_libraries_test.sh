#!/bin/sh
# check-libraries on planted build folders: an archive of the cache, a -lNAME of a link line and a
# header folder of a compile line whose package setup does not install each fail the check, and
# pass once setup installs a package that depends on it; a file of the build folder is not
# checked, a file of no package fails; and the real build passes.
# usage: check_libraries_test.sh CHECK_LIBRARIES BUILD_DIR
set -e
check=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "check_libraries_test: $1" >&2; exit 1; }
# libjpeg's archive and FreeType's header folder, as the real build found them: libjpeg-dev
# depends on the package that owns the archive, libfreetype-dev owns the folder, and the small
# list pulls in neither.
jpeg=$(sed -n 's/^HANDSET_JPEG_ARCHIVE:FILEPATH=//p' "$build/CMakeCache.txt")
[ -f "$jpeg" ] || fail "the build's cache names no libjpeg archive"
jpeg_dir=$(dirname "$jpeg")
freetype=$(sed -n 's/^HANDSET_FREETYPE_INCLUDE:PATH=//p' "$build/CMakeCache.txt")
[ -d "$freetype" ] || fail "the build's cache names no FreeType header folder"
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt")
printf 'PACKAGES=(\n  build-essential zlib1g-dev\n)\n' > "$dir/handset-small"
printf 'PACKAGES=(\n  build-essential zlib1g-dev libjpeg-dev libfreetype-dev\n)\n' > "$dir/handset-more"
mkdir "$dir/b"
cache() { # the cache of the planted build: the compiler and the entries given
  printf 'CMAKE_CXX_COMPILER:FILEPATH=%s\n' "$compiler"
  printf '%s\n' "$@"
}
ninja_file() { # a build.ninja with one link statement whose variables are given
  printf 'rule link\n  command = true\nbuild planted: link\n'
  printf '  %s\n' "$@"
}

# Nothing of the system but zlib's header folder: passes.
cache 'ZLIB_INCLUDE_DIR:PATH=/usr/include' "HANDSET_OWN_ARCHIVE:FILEPATH=$dir/b/libown.a" > "$dir/b/CMakeCache.txt"
: > "$dir/b/libown.a"
ninja_file 'LINK_LIBRARIES = lib/libown.a -lm' > "$dir/b/build.ninja"
"$check" --handset "$dir/handset-small" "$dir/b" > "$dir/out" 2>&1 || fail "a clean build failed: $(cat "$dir/out")"

# An archive of the cache, a library of a link line, a header folder of a compile line.
for planted in "cache:HANDSET_PLANTED_ARCHIVE:FILEPATH=$jpeg" "link:LINK_LIBRARIES = -L$jpeg_dir -ljpeg" \
    "link:LINK_LIBRARIES = $jpeg" "include:INCLUDES = -I$dir/b -isystem $freetype"; do
  kind=${planted%%:*} line=${planted#*:}
  case $kind in
    cache) cache "$line" > "$dir/b/CMakeCache.txt"; ninja_file 'LINK_LIBRARIES = -lm' > "$dir/b/build.ninja" ;;
    link|include) cache > "$dir/b/CMakeCache.txt"; ninja_file "$line" > "$dir/b/build.ninja" ;;
  esac
  if "$check" --handset "$dir/handset-small" "$dir/b" > "$dir/out" 2>&1; then
    fail "[$line] passed although setup does not install its package"
  fi
  grep -q "is neither installed by setup nor part of a minbase Debian" "$dir/out" ||
      fail "[$line] unexpected message: $(cat "$dir/out")"
  "$check" --handset "$dir/handset-more" "$dir/b" > "$dir/out" 2>&1 ||
      fail "[$line] failed although setup installs its package: $(cat "$dir/out")"
done

# A file of no package, outside the trees; and a library no folder holds.
mkdir "$dir/elsewhere"
: > "$dir/elsewhere/libstray.a"
cache "HANDSET_STRAY_ARCHIVE:FILEPATH=$dir/elsewhere/libstray.a" > "$dir/b/CMakeCache.txt"
ninja_file 'LINK_LIBRARIES = -lzz-no-such-library' > "$dir/b/build.ninja"
if "$check" --handset "$dir/handset-more" "$dir/b" > "$dir/out" 2>&1; then
  fail "a file of no package passed"
fi
grep -q "libstray.a: belongs to no Debian package (CMakeCache.txt HANDSET_STRAY_ARCHIVE)" "$dir/out" ||
    fail "unexpected message: $(cat "$dir/out")"
grep -q "lzz-no-such-library: a link line names a library that no folder holds" "$dir/out" ||
    fail "unexpected message: $(cat "$dir/out")"

# The real build.
"$check" "$build" > "$dir/out" 2>&1 || fail "the build fails: $(cat "$dir/out")"
echo "check_libraries_test: passed"
