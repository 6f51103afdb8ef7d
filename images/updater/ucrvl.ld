/* Section order of the updater image, added to the default script of the executable:
     .text, .text.md5, .ctors, .pcmcia_drivers, .shellcmds, .rodata, .rodata.md5, .data, .bss.
   The two digests are written after linking (md5stamp); they cover [image start, end of .text)
   and [start, end of .rodata). Nothing is paged. The image, its zero-initialised data
   included, stays below the reboot marker word at 0x10800000, which the updater writes before
   it restarts the handset. */
SECTIONS
{
  __md5_text_end = ADDR(.text) + SIZEOF(.text);
  .text.md5 (READONLY) : { KEEP(*(.md5.text)) }
  .pcmcia_drivers (READONLY) : { KEEP(*(.pcmcia_drivers)) LONG(0) }
  .shellcmds : { KEEP(*(.shellcmds)) }
}
INSERT AFTER .text;

SECTIONS
{
  __md5_rodata_start = ADDR(.rodata);
  __md5_rodata_end = ADDR(.rodata) + SIZEOF(.rodata);
  .rodata.md5 (READONLY) : { KEEP(*(.md5.rodata)) }
}
INSERT AFTER .rodata;

ASSERT(_end <= 0x10800000, "the updater image reaches the reboot marker word at 0x10800000");
