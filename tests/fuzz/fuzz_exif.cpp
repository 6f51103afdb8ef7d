// The EXIF reader of the JPEG decoder on any APP1 block: it must never read outside the block,
// and every text it hands back must lie inside it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "native/com/veltra/awt/image/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs begin as an EXIF block, so the fuzzer spends its time past the header.
    std::vector<u8> block(size + 8);
    memcpy(block.data(), "Exif\0\0", 6);
    size_t n = size > 2 && data[0] == 'E' ? size : size + 6;
    memcpy(block.data() + (n - size), data, size);
    block.resize(n);
    ExifFields f;
    exif_read_fields(block.data(), u32(block.size()), &f);
    const ExifText* all[] = {&f.description, &f.make,          &f.model,
                             &f.date_time,   &f.date_original, &f.date_digitized};
    for (const ExifText* t : all)
        if (t->bytes && (t->bytes < block.data() || t->bytes + t->count > block.data() + block.size()))
            abort();
    return 0;
}
