// Inflating one compressed page of the paged region.
#include "ruda/arm/paging/vmipaging.h"

int cz_inflate_page(CzStream* s, u32 destination) {
    if (inflateReset(&s->zs) != Z_OK) return kCzResetFailed;
    s->zs.next_out = word_ptr<Bytef>(destination);
    s->zs.avail_out = s->page_size;
    int r;
    do {
        r = inflate(&s->zs, Z_NO_FLUSH);
    } while (r == Z_OK);
    // The page's stream must fill the whole page and end, checksum included, exactly at the end
    // of its range: a stream cut short, or a range that holds more than the page's own stream (a
    // wrong directory word), is damage.
    bool whole = r == Z_STREAM_END && s->zs.avail_out == 0 && s->zs.avail_in == 0;
    if (whole) return 0;
    return r == Z_STREAM_END ? Z_DATA_ERROR : r;
}
