#!/usr/bin/env bash
# FAT volumes shared with other implementations: images made by sfdisk and mkfs.vfat (FAT12,
# FAT16, FAT32 and one without a partition table), filled by mtools, are listed and read by the
# handset's own code (sdimg); files, directories, renames and deletions the handset makes show
# in mdir and mtype, and fsck.fat -n finds every volume clean after each scenario.
set -euo pipefail
SDIMG=${1:?usage: interop_test.sh SDIMG}
PATH=$PATH:/usr/sbin:/sbin
for t in sfdisk mkfs.vfat fsck.fat mcopy mdir mtype mmd; do
  command -v $t >/dev/null || { echo "interop_test: $t missing: ./handset setup installs it"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLSRC=$work/mtoolsrc MTOOLS_NO_VFAT=0
fail() { echo "FAIL [$scenario]: $*" >&2; exit 1; }

# The volume of $img (at $offset sectors) checked by fsck.fat without changes.
fsck_clean() {
  dd if="$img" of="$work/vol" bs=512 skip="$offset" status=none
  local out
  out=$(fsck.fat -n "$work/vol" 2>&1) || fail "fsck.fat: $out"
  [ "$(echo "$out" | wc -l)" -eq 2 ] || fail "fsck.fat reports: $out"
}

# Files made on the host: names with several dots, one of 255 characters, names sharing an
# 8.3 base, mixed case, a multi-cluster file.
name255=$(printf 'n%.0s' $(seq 1 251)).bin
mkdir -p "$work/src"
head -c 70000 /dev/urandom >"$work/src/big"
printf 'short' >"$work/src/short"
printf 'dots' >"$work/src/dots"
printf 'long name' >"$work/src/long"
printf 'other' >"$work/src/other"
head -c 300000 /dev/urandom >"$work/src/put"

check_volume() {
  scenario=$1 img=$work/$1.img offset=$2
  echo "drive x: file=\"$img\" offset=$((offset * 512))" >"$MTOOLSRC"
  mmd x:/Dir1 x:/Dir1/Sub\ Two x:/Dir1/Sub\ Two/deep
  mcopy "$work/src/short" x:/README.TXT
  mcopy "$work/src/dots" "x:/archive.tar.gz.part"
  mcopy "$work/src/long" "x:/Long File Name One.txt"
  mcopy "$work/src/other" "x:/Long File Name Two.txt"
  mcopy "$work/src/big" "x:/Dir1/Sub Two/deep/MiXeD.BiN"
  mcopy "$work/src/short" "x:/Dir1/$name255"
  fsck_clean
  if [ "$scenario" = fat32 ]; then # a wrong free count in FSInfo, corrected by the mount
    local info=$(( offset * 512 + 512 + 488 ))
    printf '\x07\x00\x00\x00' | dd of="$img" bs=1 seek=$info conv=notrunc status=none
  fi

  # What the handset lists and reads.
  local listing
  listing=$("$SDIMG" ls -R "$img")
  for want in "- 5 /readme.txt" "- 4 /archive.tar.gz.part" "- 9 /Long File Name One.txt" \
              "- 5 /Long File Name Two.txt" "d 0 /Dir1" "d 0 /Dir1/Sub Two" \
              "- 70000 /Dir1/Sub Two/deep/MiXeD.BiN" "- 5 /Dir1/$name255"; do
    echo "$listing" | sed 's/  */ /g' | grep -qxF -- "$want" || fail "listing lacks '$want': $listing"
  done
  "$SDIMG" get "$img" "/Dir1/Sub Two/deep/MiXeD.BiN" "$work/out"
  cmp -s "$work/out" "$work/src/big" || fail "big file differs"
  "$SDIMG" get "$img" "/Long File Name Two.txt" "$work/out"
  cmp -s "$work/out" "$work/src/other" || fail "long-name file differs"
  "$SDIMG" get "$img" "/Dir1/$name255" "$work/out"
  cmp -s "$work/out" "$work/src/short" || fail "255-character name differs"
  # Names match in any case, as mtools finds them: a long name and a short-only one.
  "$SDIMG" get "$img" "/dir1/SUB TWO/Deep/mixed.bin" "$work/out" || fail "no match in another case"
  cmp -s "$work/out" "$work/src/big" || fail "big file in another case differs"
  mtype "x:/dir1/SUB TWO/Deep/mixed.bin" | cmp -s - "$work/src/big" || fail "mtools does not match it"
  "$SDIMG" get "$img" "/README.TXT" "$work/out" || fail "short-only name in upper case"
  cmp -s "$work/out" "$work/src/short" || fail "README.TXT differs"
  # The whole tree copied out by the handset is the one mtools copies out.
  rm -rf "$work/tree-h" "$work/tree-m"
  "$SDIMG" get -r "$img" /Dir1 "$work/tree-h" || fail "get -r failed"
  mcopy -s -n x:/Dir1 "$work/tree-m"
  diff -r "$work/tree-h" "$work/tree-m" >/dev/null || fail "get -r differs: $(diff -rq "$work/tree-h" "$work/tree-m")"
  [ -f "$work/tree-h/Sub Two/deep/MiXeD.BiN" ] || fail "get -r lacks the deep file"

  # What the handset writes, as mtools sees it.
  "$SDIMG" put "$img" "/Dir1/Report 2005.txt" "$work/src/put"
  "$SDIMG" put "$img" "/Dir1/Report 2006.txt" "$work/src/short"
  "$SDIMG" mkdir "$img" "/New Folder"
  "$SDIMG" mkdir "$img" "/New Folder/inner"
  "$SDIMG" mv "$img" "/Long File Name One.txt" "/New Folder/inner/renamed one.txt"
  "$SDIMG" mv "$img" "/Dir1/Sub Two" "/New Folder/Sub Moved"
  "$SDIMG" rm "$img" "/archive.tar.gz.part"
  ! "$SDIMG" rm "$img" "/New Folder" 2>/dev/null || fail "a directory with files was deleted"
  fsck_clean
  mtype "x:/Dir1/Report 2005.txt" >"$work/out"
  cmp -s "$work/out" "$work/src/put" || fail "mtype of the handset's file differs"
  mdir "x:/Dir1" | grep -q "REPORT20 TXT" || fail "no REPORT20.TXT: $(mdir x:/Dir1)"
  mdir "x:/Dir1" | grep -q "REPORT~1 TXT" || fail "no REPORT~1.TXT: $(mdir x:/Dir1)"
  mtype "x:/New Folder/inner/renamed one.txt" | cmp -s - "$work/src/long" || fail "renamed file"
  mtype "x:/New Folder/Sub Moved/deep/MiXeD.BiN" | cmp -s - "$work/src/big" || fail "moved dir"
  ! mtype "x:/archive.tar.gz.part" >/dev/null 2>&1 || fail "deleted file still there"
  ! mtype "x:/Long File Name One.txt" >/dev/null 2>&1 || fail "old name still there"
  mdir -a x:/ | grep -qi "trash" || fail "no trash directory"
  # The moved directory's ".." names its new parent: fsck above checks it; mtools walks it.
  mdir "x:/New Folder/Sub Moved/.." | grep -q "inner" || fail "moved directory's parent"
  "$SDIMG" rm "$img" "/New Folder/inner/renamed one.txt"
  "$SDIMG" rm "$img" "/New Folder/inner"
  ! mdir "x:/New Folder/inner" >/dev/null 2>&1 || fail "deleted directory still there"
  fsck_clean
}

make_partitioned() { # name type fat [mkfs options]
  local name=$1 type=$2 fat=$3 size=$4
  shift 4
  truncate -s "$size" "$work/$name.img"
  echo "start=2048, type=$type" | sfdisk -q "$work/$name.img"
  local sectors=$(( $(stat -c %s "$work/$name.img") / 512 - 2048 ))
  mkfs.vfat -F "$fat" "$@" --offset 2048 "$work/$name.img" $((sectors / 2)) >/dev/null
}

make_partitioned fat12 01 12 8M
check_volume fat12 2048
make_partitioned fat16 06 16 40M
check_volume fat16 2048
make_partitioned fat32 0c 32 80M -s 1
check_volume fat32 2048
truncate -s 20M "$work/whole.img"
mkfs.vfat -F 16 "$work/whole.img" >/dev/null
check_volume whole 0
echo "interop_test: all scenarios passed"
