// The JPEG writer's EXIF segment: make and model too long for the segment are cut (ending with
// their zero byte) so that the segment, its entries and every value stay inside its 488 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "native/com/sun/imageio/plugins/jpeg/exif_segment.h"

namespace {

u32 get16(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
u32 get32(const u8* p) {
    return get16(p) | get16(p + 2) << 16;
}

} // namespace

TEST(ExifSegment, LongMakeAndModelAreCutToFit) {
    const std::string date = "2026:12:19 10:11:12 and more";
    for (size_t make_len : {3u, 40u, 300u, 1000u}) {
        std::string make(make_len, 'M'), model(make_len, 'm');
        ExifFields f{};
        f.date_time = f.date_time_original = f.date_time_digitized = date.c_str();
        f.date_time_length = f.date_time_original_length = f.date_time_digitized_length =
            u32(date.size());
        f.make = make.c_str(), f.make_length = u32(make.size());
        f.model = model.c_str(), f.model_length = u32(model.size());
        u8 guard[EXIF_SEGMENT_BYTES + 16];
        memset(guard, 0xA5, sizeof guard);
        u32 n = exif_segment_build(f, guard);
        ASSERT_LE(n, EXIF_SEGMENT_BYTES) << make_len;
        for (u32 i = EXIF_SEGMENT_BYTES; i < sizeof guard; i++)
            ASSERT_EQ(guard[i], 0xA5) << "written past the segment";
        const u8* tiff = guard + 6;
        ASSERT_EQ(get16(guard + 14), 4u); // make, model, date-time, Exif pointer
        for (u32 e = 0; e < 4; e++) {
            const u8* entry = guard + 16 + 12 * e;
            u32 count = get32(entry + 4), at = get32(entry + 8);
            if (get16(entry + 2) != 2 || count <= 4) continue;
            ASSERT_LE(6 + at + count, n) << "entry " << e;
            EXPECT_EQ(tiff[at + count - 1], 0) << "a text ends with its zero byte";
        }
        // The date-time reads back as its 19 characters.
        const u8* dt = guard + 16 + 12 * 2;
        EXPECT_EQ(get16(dt), 306u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tiff + get32(dt + 8))),
                  "2026:12:19 10:11:12");
        EXPECT_EQ(get16(guard + 128), 2u); // the Exif IFD's two dates
    }
}
