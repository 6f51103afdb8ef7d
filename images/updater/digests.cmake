# The digests built into the updater (cmake -P): GSM is the modem image whose MD5 digest the
# updater accepts, PACKAGE the package digests in hexadecimal (the kernel's, the class
# archive's, the applications archive's, the two of "veltra.zip", and optionally those of
# "rt-crvl_ext.jar" and "apps-crvl_ext.zip"), BOOT those of the boot-area files
# ("crvl_mdoc.rom", "crvl_mdoc_64.rom", "lcrvl.elf.gz"), OUT the source to write.
file(MD5 ${GSM} gsm)
function(bytes hex out)
  set(b "")
  foreach(i RANGE 0 30 2)
    string(SUBSTRING ${hex} ${i} 2 pair)
    string(APPEND b "0x${pair}, ")
  endforeach()
  set(${out} "${b}" PARENT_SCOPE)
endfunction()
bytes(${gsm} gsm_bytes)
# The two optional files have no digest unless one is given.
set(all ${PACKAGE})
list(LENGTH all given)
while(given LESS 7)
  list(APPEND all 00000000000000000000000000000000)
  math(EXPR given "${given} + 1")
endwhile()
set(rows "")
foreach(d IN LISTS all)
  string(LENGTH "${d}" n)
  if(NOT n EQUAL 32 OR NOT d MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "updater package digest '${d}' is not 32 hexadecimal digits")
  endif()
  bytes(${d} b)
  string(APPEND rows "    {${b}},\n")
endforeach()
set(boot_rows "")
set(boot ${BOOT})
list(LENGTH boot given)
if(NOT given EQUAL 3)
  message(FATAL_ERROR "updater boot-area digests: 3 wanted, ${given} given")
endif()
foreach(d IN LISTS boot)
  string(LENGTH "${d}" n)
  if(NOT n EQUAL 32 OR NOT d MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "updater boot-area digest '${d}' is not 32 hexadecimal digits")
  endif()
  bytes(${d} b)
  string(APPEND boot_rows "    {${b}},\n")
endforeach()
file(WRITE ${OUT}.new "// Made by images/updater/digests.cmake: the digests built into the updater.
#include \"images/updater/umain.h\"

const u8 updater_gsm_digest[16] = {${gsm_bytes}};
// In the image's data even when all zero, where a package build patches its digests in.
__attribute__((section(\".data\"))) u8 updater_package_digests[kPackageDigests][16] = {
${rows}};
__attribute__((section(\".data\"))) u8 updater_boot_digests[kBootDigests][16] = {
${boot_rows}};
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
