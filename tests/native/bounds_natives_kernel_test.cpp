// The stack natives of the digests, RC4, the Inflater, the checksums and MinML's buffer called
// directly on a booted VM with ranges the Java classes would refuse first: each raises
// ArrayIndexOutOfBoundsException and changes nothing, never reading or writing outside an array;
// RC4 refuses an empty key; MinML's buffer grows instead of writing past its array or over input
// not yet read.
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "native/stub_preamble.h"
#include "ruda/port/crypto/md5.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

#define BOUNDS_NATIVES(X)                                                                          \
    X(md5_updateBytes) X(md5_reset) X(md5_digestAt) X(sha1_updateBytes) X(sha1_reset)              \
    X(sha1_digestAt) X(sha1_digestCleared) X(rc4_setKey) X(rc4_process) X(inflater_init)           \
    X(inflater_inflateBytes) X(inflater_setDictionary) X(inflater_end) X(crc32_updateBytes) \
    X(minmlbuffer_saveChar) X(minmlbuffer_write) X(minmlbuffer_read) X(minmlbuffer_getString)
#define DECLARE(f) u8 f(ObjHandle*, VmMethod*, u32*, ExecEnv*);
extern "C" {
BOUNDS_NATIVES(DECLARE)
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

ObjHandle* bytes(std::vector<u8> b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    if (!b.empty()) memcpy(object_data<u8>(a), b.data(), b.size());
    return a;
}

ObjHandle* instance(const char* name) {
    ObjHandle* c = vm_findClass(name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    ObjHandle* o = gc_newObject(c);
    KCHECK(o);
    return o;
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got %s, want %s", what, got.c_str(), want.c_str());
}

std::string pending() {
    return vmtest::take_exception();
}

std::string state(ObjHandle* o, u32 words) {
    return std::string(reinterpret_cast<const char*>(object_data(o)), words * 4);
}

constexpr const char* kBounds = "java/lang/ArrayIndexOutOfBoundsException";

TEST(BoundsNatives, DigestsAndChecksums) {
    vmtest::run([] {
        ObjHandle* md5 = instance("java/security/MD5");
        call(md5_reset, {ptr_word(md5)});
        ObjHandle* data = bytes({1, 2, 3, 4});
        std::string before = state(md5, 22);
        struct Range { s32 off, len; } bad[] = {{-1, 2}, {0, 5}, {3, 2}, {5, 0}, {2, 0x7fffffff}};
        for (Range r : bad) {
            call(md5_updateBytes, {ptr_word(md5), ptr_word(data), u32(r.off), u32(r.len)});
            expect("md5 update out of range", pending(), kBounds);
            expect("md5 context unchanged", state(md5, 22) == before ? "same" : "changed", "same");
        }
        call(md5_updateBytes, {ptr_word(md5), ptr_word(data), 4, 0});
        expect("md5 update at the end, nothing", pending(), "<none>");
        ObjHandle* out = bytes(std::vector<u8>(20, 0xEE));
        expect("md5 digest 5 bytes from the end", std::to_string(call(md5_digestAt, {ptr_word(md5), ptr_word(out), 5})), "0");
        expect("md5 digest out of range", pending(), kBounds);
        expect("md5 output untouched", std::string(object_data<char>(out), 20), std::string(20, '\xEE'));
        expect("md5 digest at 4", std::to_string(call(md5_digestAt, {ptr_word(md5), ptr_word(out), 4})), "16");
        u8 want[16];
        {
            Md5Context c;
            md5_init(&c);
            md5_final(&c);
            memcpy(want, c.digest, 16);
        }
        expect("md5 of nothing", std::string(object_data<char>(out) + 4, 16), std::string(reinterpret_cast<char*>(want), 16));

        ObjHandle* sha = instance("java/security/SHA");
        call(sha1_reset, {ptr_word(sha)});
        before = state(sha, 23);
        call(sha1_updateBytes, {ptr_word(sha), ptr_word(data), 1, 4});
        expect("sha1 update out of range", pending(), kBounds);
        expect("sha1 context unchanged", state(sha, 23) == before ? "same" : "changed", "same");
        ObjHandle* small = bytes(std::vector<u8>(19, 0));
        call(sha1_digestCleared, {ptr_word(sha), ptr_word(small)});
        expect("sha1 digest into 19 bytes", pending(), kBounds);
        call(sha1_digestAt, {ptr_word(sha), ptr_word(out), 1});
        expect("sha1 digest at 1 of 20", pending(), kBounds);

        ObjHandle* crc = instance("java/util/zip/CRC32");
        call(crc32_updateBytes, {ptr_word(crc), ptr_word(data), 2, 3});
        expect("crc32 out of range", pending(), kBounds);
        call(crc32_updateBytes, {ptr_word(crc), ptr_word(data), 1, 3});
        expect("crc32 in range", std::to_string(object_data(crc)[0]),
               std::to_string(u32(crc32(0, object_data<u8>(data) + 1, 3))));
    });
}

TEST(BoundsNatives, Rc4) {
    vmtest::run([] {
        ObjHandle* rc4 = instance("javax/crypto/RC4Crypt");
        call(rc4_setKey, {ptr_word(rc4), ptr_word(bytes({}))});
        expect("empty key", pending(), "java/lang/IllegalArgumentException: empty RC4 key");
        call(rc4_setKey, {ptr_word(rc4), ptr_word(bytes({'K', 'e', 'y'}))});
        expect("key", pending(), "<none>");
        ObjHandle* in = bytes({'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'});
        ObjHandle* out = bytes(std::vector<u8>(9, 0));
        u32 i = object_data(rc4)[1], j = object_data(rc4)[2];
        call(rc4_process, {ptr_word(rc4), ptr_word(in), 0, 9, ptr_word(out), 1});
        expect("output past the end", pending(), kBounds);
        call(rc4_process, {ptr_word(rc4), ptr_word(in), 5, 5, ptr_word(out), 0});
        expect("input past the end", pending(), kBounds);
        expect("indexes unchanged", std::to_string(object_data(rc4)[1]) + " " + std::to_string(object_data(rc4)[2]),
               std::to_string(i) + " " + std::to_string(j));
        call(rc4_process, {ptr_word(rc4), ptr_word(in), 0, 5, ptr_word(out), 0});
        call(rc4_process, {ptr_word(rc4), ptr_word(in), 5, 4, ptr_word(out), 5});
        // The published test vector of key "Key" and plaintext "Plaintext".
        static const u8 kCipher[9] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
        expect("5 and 4 bytes", std::string(object_data<char>(out), 9), std::string(reinterpret_cast<const char*>(kCipher), 9));
    });
}

TEST(BoundsNatives, Inflater) {
    vmtest::run([] {
        ObjHandle* inf = instance("java/util/zip/Inflater");
        call(inflater_init, {ptr_word(inf), 0});
        KCHECK(object_data(inf)[0] != 0);
        u8 packed[64];
        uLongf n = sizeof packed;
        compress(packed, &n, reinterpret_cast<const u8*>("abcabcabc"), 9);
        ObjHandle* input = bytes(std::vector<u8>(packed, packed + n));
        ObjHandle* out = bytes(std::vector<u8>(16, 0));
        u32* f = object_data(inf);
        f[1] = ptr_word(input);
        f[2] = 2;
        f[3] = u32(n); // two bytes past the array's end
        call(inflater_inflateBytes, {ptr_word(inf), ptr_word(out), 0, 16});
        expect("input range past the end", pending(), kBounds);
        expect("input fields unchanged", std::to_string(f[2]) + " " + std::to_string(f[3]), "2 " + std::to_string(n));
        f[2] = 0;
        call(inflater_inflateBytes, {ptr_word(inf), ptr_word(out), 8, 9});
        expect("output range past the end", pending(), kBounds);
        expect("inflate in range", std::to_string(call(inflater_inflateBytes, {ptr_word(inf), ptr_word(out), 0, 16})), "9");
        call(inflater_setDictionary, {ptr_word(inf), ptr_word(input), u32(-1), 1});
        expect("dictionary range", pending(), kBounds);
        call(inflater_end, {ptr_word(inf)});
        call(inflater_end, {ptr_word(inf)});
        expect("end twice", std::to_string(object_data(inf)[0]) + " " + pending(), "0 <none>");
    });
}

// MinMLBuffer words: 3 next, 4 end, 5 chars, 6 reader, 7 owner, 8 count, 11 written.
TEST(BoundsNatives, MinmlBufferGrows) {
    vmtest::run([] {
        ObjHandle* buffer = instance("com/veltra/nih/minml/MinMLBuffer");
        ObjHandle* chars = gc_newArray(kTypeChar, 4);
        KCHECK(chars);
        u16* c = object_data<u16>(chars);
        c[0] = 'a', c[1] = 'b', c[2] = 'x', c[3] = 'y';
        u32* w = object_data(buffer);
        w[5] = ptr_word(chars);
        w[8] = 2; // "ab" saved
        w[3] = 2; // "xy" not yet read
        w[4] = 4;
        // Two saves before the next read: the second would land on the unread "x".
        call(minmlbuffer_write, {ptr_word(buffer), 'c'});
        call(minmlbuffer_write, {ptr_word(buffer), 'd'});
        expect("saves", pending(), "<none>");
        expect("the array grew", std::to_string(handle_array_length(word_ptr<ObjHandle>(w[5])) > 4), "1");
        expect("read after the saves", std::string(1, char(call(minmlbuffer_read, {ptr_word(buffer)}))), "x");
        expect("read on", std::string(1, char(call(minmlbuffer_read, {ptr_word(buffer)}))), "y");
        ObjHandle* s = word_ptr<ObjHandle>(call(minmlbuffer_getString, {ptr_word(buffer)}));
        KCHECK(s);
        ObjHandle* value = word_ptr<ObjHandle>(object_data(s)[0]);
        std::string text;
        for (u32 i = 0; i < object_data(s)[2]; i++)
            text += char(object_data<u16>(value)[object_data(s)[1] + i]);
        expect("saved characters", text, "abcd");
    });
}

} // namespace
