/* Section order of the loader image, added to the default script of the executable:
     .text, .text.md5, .ctors, .pcmcia_drivers, .shellcmds, .rodata, .rodata.md5, .data, .bss.
   The two digests are written after linking (md5stamp); they cover [image start, end of .text)
   and [start, end of .rodata). Nothing is paged. The image may cover the reboot marker word
   at 0x10800000: the boot code reads and clears the marker before it loads the loader. */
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
