// The single-page calls of the linear map, over its runs of sectors: the names by which the NV
// records and the flash file system's physical layer reach one page.
#include "ruda/omap/3.2/flcustom/mdoc.h"

u32 mdoc_read_page(u32 a, void* buffer) {
    return mdoc_read_pages(a, buffer, 1);
}
u32 mdoc_write_page(u32 a, const void* buffer) {
    return mdoc_write_sectors(a, buffer, 1);
}
u32 mdoc_delete_page(u32 a) {
    return mdoc_delete_sectors(a, 1);
}
u32 nand_read_page(u32 a, void* buffer) {
    return mdoc_read_pages(a, buffer, 1);
}
u32 nand_write_page(u32 a, const void* buffer) {
    return mdoc_write_sectors(a, buffer, 1);
}
u32 nand_delete_page(u32 a) {
    return mdoc_delete_sectors(a, 1);
}
u32 nand_page_check(u32) {
    return 0;
}
u32 nand_page_state(u32) {
    return 0;
}
