// The system's own memory moves against a copy made through a separate buffer: every length up
// to several 32-byte blocks at every overlap, both ways, with the bytes around the destination
// untouched; copies and fills of every length on both sides of the short-move bound.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" void* __wrap_memmove(void* dst, const void* src, size_t n);
extern "C" void* __wrap_memcpy(void* dst, const void* src, size_t n);
extern "C" void* __wrap_memset(void* dst, int c, size_t n);

namespace {

void check_move(size_t from, size_t to, size_t n) {
    std::vector<uint8_t> buffer(256), expected;
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = uint8_t(i * 7 + 1);
    expected = buffer;
    std::vector<uint8_t> moved(expected.begin() + long(from), expected.begin() + long(from + n));
    for (size_t i = 0; i < n; i++)
        expected[to + i] = moved[i];
    void* r = __wrap_memmove(buffer.data() + to, buffer.data() + from, n);
    ASSERT_EQ(r, buffer.data() + to);
    ASSERT_EQ(buffer, expected) << "from " << from << " to " << to << " length " << n;
}

TEST(OwnString, MemmoveMatchesACopyThroughAnotherBufferAtEveryOverlap) {
    for (size_t n = 0; n <= 150; n++)
        for (size_t gap = 0; gap <= 40; gap++) {
            check_move(8, 8 + gap, n); // up, overlapping while gap < n
            check_move(8 + gap, 8, n); // down
            check_move(3, 3 + gap, n); // unaligned
        }
}

// Copies and fills of every length from 0 past the word loop's bound (256) into buffers at
// every alignment: the bytes written are the source's (or the fill byte), those around them are
// untouched.
TEST(OwnString, CopiesAndFillsWriteExactlyTheirBytesAtEveryLengthAndAlignment) {
    std::vector<uint8_t> source(400);
    for (size_t i = 0; i < source.size(); i++)
        source[i] = uint8_t(i * 13 + 5);
    for (size_t n = 0; n <= 300; n++)
        for (size_t at = 0; at < 8; at++) {
            std::vector<uint8_t> buffer(330, 0xA5), expected(330, 0xA5);
            for (size_t i = 0; i < n; i++)
                expected[at + 8 + i] = source[at + i];
            ASSERT_EQ(__wrap_memcpy(buffer.data() + at + 8, source.data() + at, n),
                      buffer.data() + at + 8);
            ASSERT_EQ(buffer, expected) << "copy of " << n << " at " << at;
            for (size_t i = 0; i < n; i++)
                expected[at + 8 + i] = 0x3C;
            ASSERT_EQ(__wrap_memset(buffer.data() + at + 8, 0x13C, n), buffer.data() + at + 8);
            ASSERT_EQ(buffer, expected) << "fill of " << n << " at " << at;
        }
}

} // namespace
