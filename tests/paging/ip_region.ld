/* The paged region: its code and read-only data after the image's read-only data, page-aligned,
   with its bounds for the pager; what follows starts on a
   page of its own. Added to the default script of the image. */
SECTIONS
{
  .ip_text ALIGN(4096) : { __ip_region_start = .; KEEP(*(.ip_text)) }
  .ip_rodata : { KEEP(*(.ip_rodata)) __ip_region_end = .; . = ALIGN(4096); }
}
INSERT AFTER .rodata;
