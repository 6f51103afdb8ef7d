/* Section order of the system image, added to the default script of the executable:
     .text, .text.md5, .ctors, .pcmcia_drivers, .shellcmds, .nativemethods,
     .rodata, .rodata.md5, the paged region (.ip_text, .ip_rodata), .data, .bss.
   The two digests are written after linking (md5stamp); they cover [image start, end of .text)
   and [start, end of .rodata). The paged region holds code that runs only on threads once the
   pager and the flash are up: the flash file system. Everything the pager, its readers, the
   fault path, the interrupt and exception entries and the scheduler need stays resident. */
SECTIONS
{
  __md5_text_end = ADDR(.text) + SIZEOF(.text);
  .text.md5 (READONLY) : { KEEP(*(.md5.text)) }
  .pcmcia_drivers (READONLY) : { KEEP(*(.pcmcia_drivers)) LONG(0) }
  .shellcmds : { KEEP(*(.shellcmds)) }
  .nativemethods : { KEEP(*(.nativemethods)) }
}
INSERT AFTER .text;

SECTIONS
{
  __md5_rodata_start = ADDR(.rodata);
  __md5_rodata_end = ADDR(.rodata) + SIZEOF(.rodata);
  .rodata.md5 (READONLY) : { KEEP(*(.md5.rodata)) }
  .ip_text ALIGN(4096) : {
    __ip_region_start = .;
    KEEP(*(.ip_text))
    *libruda.a:ffs_dirops.cpp.o(.text .text.*)
    *libruda.a:ffs_wide.cpp.o(.text .text.*)
    *libruda.a:ffs_mountall.cpp.o(.text .text.*)
    *libruda.a:ffs_services.cpp.o(.text .text.*)
    *libruda.a:ffs_commit.cpp.o(.text .text.*)
    *libruda.a:ffs_file.cpp.o(.text .text.*)
  }
  .ip_rodata : {
    KEEP(*(.ip_rodata))
    *libruda.a:ffs_dirops.cpp.o(.rodata .rodata.*)
    *libruda.a:ffs_wide.cpp.o(.rodata .rodata.*)
    *libruda.a:ffs_mountall.cpp.o(.rodata .rodata.*)
    *libruda.a:ffs_services.cpp.o(.rodata .rodata.*)
    *libruda.a:ffs_commit.cpp.o(.rodata .rodata.*)
    *libruda.a:ffs_file.cpp.o(.rodata .rodata.*)
    __ip_region_end = .;
    . = ALIGN(4096);
  }
}
INSERT AFTER .rodata;
