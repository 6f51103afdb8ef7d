// The NV store natives on a real NV page in a scratch image (the records in the sector bytes,
// nothing written for an unchanged value, keys told apart by their whole key area, the values
// there after a restart) and the checksum natives against Python's zlib, called directly on a
// booted VM.
#include <string>
#include <vector>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/arm/crash/crash.h"
#include "ruda/ip/netif.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/port/flash/flash.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/flash/cfi_driver.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 nvstore_set(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 nvstore_get(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 adler32_updateByte(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 adler32_updateBytes(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 crc32_updateByte(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 crc32_updateBytes(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_deviceCount(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_partitionCount(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_partitionSize(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_write(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_read(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 rawflash_erase(ObjHandle*, VmMethod*, u32*, ExecEnv*);
void vmcontrol_setDebug(ExecEnv*, JRef, s32 kind, s32 value);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

u32 text(const char* utf8) {
    ObjHandle* s = vm_newStringFromUtf8(utf8);
    KCHECK(s);
    return ptr_word(s);
}

u32 bytes(std::vector<u8> b) {
    ObjHandle* a = gc_newArray(kTypeByte, u32(b.size()));
    KCHECK(a);
    for (size_t i = 0; i < b.size(); i++)
        object_data<u8>(a)[i] = b[i];
    return ptr_word(a);
}

std::string shown(u32 array) {
    auto* a = word_ptr<ObjHandle>(array);
    if (!a) return "null";
    return std::string(object_data<const char>(a), handle_array_length(a));
}

void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got '%s', want '%s'", what, got.c_str(), want.c_str());
}

std::string set(const char* key, const std::string& value) {
    call(nvstore_set, {text(key), bytes(std::vector<u8>(value.begin(), value.end()))});
    return vmtest::take_exception();
}

std::string get(const char* key) {
    u32 r = call(nvstore_get, {text(key)});
    std::string e = vmtest::take_exception();
    return e == "<none>" ? shown(r) : e;
}

const char* g_image;

// The NV sector's bytes in the image file.
std::string nv_sector() {
    std::string s(512, 0);
    int fd = open(g_image, O_RDONLY);
    KCHECK(pread(fd, s.data(), 512, nv_cfg_address() - 512) == 512);
    close(fd);
    return s;
}

constexpr const char* kLong = "Key longer than MAX_NAME_LENGTH";
constexpr const char* kIae = "java/lang/IllegalArgumentException: ";

TEST(NvStoreNatives, KeysValuesAndTheNvPage) {
    ffstest::ScratchImage img;
    g_image = img.path.c_str();
    vmtest::run([] {
        ffstest::attach(g_image);
        KCHECK(nv_read_hook == nv_cfg_read);
        expect("never set", get("absent"), "null");
        // Keys of 1 to 13 UTF-8 bytes are stored and read back, each its own value.
        const char* keys[] = {"a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh",
                              "abcdefghi", "abcdefghij", "abcdefghijk", "abcdefghijkl",
                              "abcdefghijklm", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9x"};
        for (u32 i = 0; i < sizeof keys / sizeof *keys; i++) {
            std::string value = "value" + std::string(1, char('A' + i));
            expect(keys[i], set(keys[i], value), "<none>");
        }
        for (u32 i = 0; i < sizeof keys / sizeof *keys; i++)
            expect(keys[i], get(keys[i]), "value" + std::string(1, char('A' + i)));
        // Keys that share their first 8 bytes stay apart.
        expect("abcdefghij after its neighbours", get("abcdefghij"), "valueJ");
        // Refused keys: longer than 14 characters, or not fitting 13 bytes of UTF-8.
        std::string before = nv_sector();
        const char* too_long[] = {"abcdefghijklmn", "abcdefghijklmno",
                                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                                  "\xe4\xb8\x80\xe4\xb8\x80\xe4\xb8\x80\xe4\xb8\x80\xe4\xb8\x80"};
        for (const char* k : too_long) {
            expect(k, set(k, "123456"), std::string(kIae) + kLong);
            expect(k, get(k), std::string(kIae) + kLong);
        }
        expect("5 bytes", set("v", "12345"),
               std::string(kIae) + "Value length != VALUE_LENGTH");
        expect("7 bytes", set("v", "1234567"),
               std::string(kIae) + "Value length != VALUE_LENGTH");
        call(nvstore_set, {0, bytes({1, 2, 3, 4, 5, 6})});
        expect("null key", vmtest::take_exception(), "java/lang/NullPointerException: key is null");
        call(nvstore_set, {text("k"), 0});
        expect("null value", vmtest::take_exception(), "java/lang/NullPointerException: value is null");
        call(nvstore_get, {0});
        expect("get null key", vmtest::take_exception(), "java/lang/NullPointerException: key is null");
        expect("refusals wrote nothing", nv_sector() == before ? "same" : "changed", "same");
        // The unchanged value writes nothing; a new one is a new record.
        expect("same again", set("abc", "valueC"), "<none>");
        expect("unchanged value wrote nothing", nv_sector() == before ? "same" : "changed", "same");
        expect("new value", set("abc", "other!"), "<none>");
        expect("new value written", nv_sector() != before ? "changed" : "same", "changed");
        expect("new value read", get("abc"), "other!");
        // The record as stored: length 32, the key and its NUL, 0xFF after it, the value.
        std::string s = nv_sector();
        KCHECK(s.find(std::string("abc\0", 4) + std::string(10, '\xff') + "other!") !=
               std::string::npos);
    });
    // A restart: a new kernel over the same image finds the values.
    vmtest::run([] {
        ffstest::attach(g_image);
        expect("after restart", get("abc"), "other!");
        expect("after restart, 13 bytes", get("abcdefghijklm"), "valueM");
    });
}

// Checksums over an int array standing in for the object: its word 0 is the running value.
u32 checksum(Native array_update, u32 start, const std::vector<u8>& data, u32 off, u32 len) {
    ObjHandle* sum = gc_newArray(kTypeInt, 1);
    KCHECK(sum);
    object_data(sum)[0] = start;
    call(array_update, {ptr_word(sum), bytes(data), off, len});
    return object_data(sum)[0];
}

TEST(ChecksumNatives, AgainstPythonZlib) {
    vmtest::run([] {
        std::vector<u8> d(1000);
        for (u32 i = 0; i < d.size(); i++)
            d[i] = u8(i * 7 + 3);
        // Python: zlib.adler32(d), zlib.crc32(d), and over d[10:510].
        struct Case {
            Native array_update;
            u32 start, off, len, want;
        } cases[] = {
            {adler32_updateBytes, 1, 0, 1000, 0x38adedfc},
            {crc32_updateBytes, 0, 0, 1000, 0x17bc2a46},
            {adler32_updateBytes, 1, 10, 500, 0x664ffbb7},
            {crc32_updateBytes, 0, 10, 500, 0x00a6e59b},
            {adler32_updateBytes, 1, 1000, 0, 1},
            {crc32_updateBytes, 0, 1000, 0, 0},
        };
        for (const Case& c : cases) {
            u32 got = checksum(c.array_update, c.start, d, c.off, c.len);
            KCHECK(vmtest::take_exception() == "<none>");
            if (got != c.want) sim::testing::fail("checksum %u+%u: %x, want %x", c.off, c.len, got, c.want);
        }
        // One byte at a time gives the same as the array, and only the low 8 bits count.
        ObjHandle* a = gc_newArray(kTypeInt, 1);
        ObjHandle* c = gc_newArray(kTypeInt, 1);
        object_data(a)[0] = 1;
        object_data(c)[0] = 0;
        for (u32 i = 10; i < 510; i++) {
            call(adler32_updateByte, {ptr_word(a), d[i] | 0x100u});
            call(crc32_updateByte, {ptr_word(c), d[i] | 0xFFFFFF00u});
        }
        KCHECK(object_data(a)[0] == 0x664ffbb7 && object_data(c)[0] == 0x00a6e59b);
        // Python: zlib.adler32(b'A'), zlib.crc32(b'A').
        object_data(a)[0] = 1;
        object_data(c)[0] = 0;
        call(adler32_updateByte, {ptr_word(a), 0x141});
        call(crc32_updateByte, {ptr_word(c), 0x41});
        KCHECK(object_data(a)[0] == 0x420042 && object_data(c)[0] == 0xd3d99e8b);
        // Refusals leave the value alone.
        struct Bad {
            s32 off, len;
        } bad[] = {{-1, 1}, {0, -1}, {999, 2}, {1001, 0}, {0, 1 << 30}, {1 << 30, 0}};
        for (Native f : {adler32_updateBytes, crc32_updateBytes}) {
            object_data(a)[0] = 77;
            for (const Bad& b : bad) {
                call(f, {ptr_word(a), bytes(d), u32(b.off), u32(b.len)});
                expect("bounds", vmtest::take_exception(), "java/lang/ArrayIndexOutOfBoundsException");
            }
            call(f, {ptr_word(a), 0, 0, 0});
            expect("null data", vmtest::take_exception(), "java/lang/NullPointerException: data");
            KCHECK(object_data(a)[0] == 77);
        }
    });
}

TEST(VmControlNatives, DebugSettings) {
    vmtest::run([] {
        struct Case {
            s32 kind, value;
            volatile s32* place;
            s32 want;
        } cases[] = {
            {4, 11, &crash_screen_wait, 10},
            {4, 0, &crash_screen_wait, -1},
            {5, 3, reinterpret_cast<volatile s32*>(&ip_log_flags), 3},
            {256, 1, reinterpret_cast<volatile s32*>(&DevWspHeadersFirst), 1},
            {257, 1, reinterpret_cast<volatile s32*>(&DevWspNoProfile), 1},
        };
        for (const Case& c : cases) {
            *c.place = 12345;
            vmcontrol_setDebug(nullptr, nullptr, c.kind, c.value);
            if (*c.place != c.want)
                sim::testing::fail("kind %d value %d: %d, want %d", c.kind, c.value, *c.place, c.want);
        }
        s32 wait = crash_screen_wait;
        u32 logging = ip_log_flags;
        vmcontrol_setDebug(nullptr, nullptr, 6, 99);
        KCHECK(crash_screen_wait == wait && ip_log_flags == logging);
    });
}

// The whole NOR image as the flash layer reads it.
std::string nor_image() {
    std::string s(flash_device_size(flash_device(0)), 0);
    KCHECK(flash_read_linear(0, s.data(), u32(s.size())) == 0);
    return s;
}

TEST(RawFlashNatives, PartitionsBootProtectionAndBounds) {
    vmtest::run([] {
        expect("no device yet", std::to_string(call(rawflash_deviceCount, {})), "0");
        call(rawflash_partitionCount, {0});
        expect("no device 0", vmtest::take_exception(), "java/lang/IllegalArgumentException");
        CfiBank* bank;
        CfiBankConfig config;
        KCHECK(cfi_probe(&bank, config));
        KCHECK(call(rawflash_deviceCount, {}) == 1);
        u32 parts = call(rawflash_partitionCount, {0});
        KCHECK(parts == 10);
        // Every partition written with its own pattern, then read back through the natives.
        for (u32 i = 1; i < parts; i++) {
            u32 size = call(rawflash_partitionSize, {0, i});
            KCHECK(size == (i < 4 ? 1024u : 2048u));
            std::vector<u8> data(size);
            for (u32 k = 0; k < size; k++)
                data[k] = u8(k * 13 + i);
            u32 buf = bytes(data);
            KCHECK(call(rawflash_write, {0, i, 0, buf, 0, size}) == 0);
            KCHECK(vmtest::take_exception() == "<none>");
        }
        for (u32 i = 0; i < parts; i++) {
            u32 size = call(rawflash_partitionSize, {0, i});
            u32 buf = bytes(std::vector<u8>(size + 4, 0));
            KCHECK(call(rawflash_read, {0, i, 0, buf, 4, size}) == size);
            KCHECK(vmtest::take_exception() == "<none>");
            std::string want = i == 0 ? nor_image().substr(0, size) : std::string();
            for (u32 k = 0; i && k < size; k++)
                want += char(k * 13 + i);
            expect("partition read", shown(buf).substr(4), want);
        }
        // Refusals: nothing in the image changes.
        std::string before = nor_image();
        u32 big = bytes(std::vector<u8>(4096, 0x5A));
        struct Refusal {
            const char* what;
            Native f;
            std::vector<u32> args;
            const char* exception;
            u32 result;
        } refusals[] = {
            {"boot write", rawflash_write, {0, 0, 0, big, 0, 16},
             "java/io/IOException: bootsector not writable", u32(-1)},
            {"boot erase", rawflash_erase, {0, 0}, "<none>", u32(-1)},
            {"across the partition's end", rawflash_write, {0, 3, 1000, big, 0, 25},
             "java/lang/IndexOutOfBoundsException", u32(-1)},
            {"a whole next partition too", rawflash_write, {0, 3, 0, big, 0, 3072},
             "java/lang/IndexOutOfBoundsException", u32(-1)},
            {"read past the end", rawflash_read, {0, 9, 2047, big, 0, 2},
             "java/lang/IndexOutOfBoundsException", u32(-1)},
            {"negative offset", rawflash_write, {0, 2, u32(-1), big, 0, 1},
             "java/lang/IllegalArgumentException", u32(-1)},
            {"negative partition", rawflash_write, {0, u32(-1), 0, big, 0, 1},
             "java/lang/IllegalArgumentException", u32(-1)},
            {"partition past the last", rawflash_erase, {0, 10},
             "java/lang/IllegalArgumentException", u32(-1)},
            {"device past the last", rawflash_partitionSize, {1, 0},
             "java/lang/IllegalArgumentException", u32(-1)},
            {"beyond the buffer", rawflash_write, {0, 2, 0, big, 4000, 100},
             "java/lang/IndexOutOfBoundsException", u32(-1)},
            {"negative len", rawflash_read, {0, 2, 0, big, 0, u32(-1)},
             "java/lang/IndexOutOfBoundsException", u32(-1)},
            {"null buffer", rawflash_write, {0, 2, 0, 0, 0, 1}, "java/lang/NullPointerException: buf",
             u32(-1)},
        };
        for (const Refusal& r : refusals) {
            u32 got = call(r.f, r.args);
            expect(r.what, vmtest::take_exception(), r.exception);
            if (got != r.result) sim::testing::fail("%s: answered %d", r.what, s32(got));
            expect(r.what, nor_image() == before ? "unchanged" : "changed", "unchanged");
        }
        // An erase and a write inside a partition.
        KCHECK(call(rawflash_erase, {0, 5}) == 0);
        u32 back = bytes(std::vector<u8>(2048, 0));
        call(rawflash_read, {0, 5, 0, back, 0, 2048});
        expect("erased", shown(back), std::string(2048, '\xff'));
        KCHECK(call(rawflash_write, {0, 5, 2040, bytes({1, 2, 3, 4, 5, 6, 7, 8}), 0, 8}) == 0);
        call(rawflash_read, {0, 5, 2040, back, 0, 8});
        expect("written at the end", shown(back).substr(0, 8), "\x01\x02\x03\x04\x05\x06\x07\x08");
        std::string after = nor_image();
        KCHECK(after.substr(0, 1024) == before.substr(0, 1024));
    });
}

// A boot image that the configuration table says takes 2500 bytes covers the first three blocks;
// none of them is written or erased, and the block after them is.
TEST(RawFlashNatives, BootImageAsTheFlashTablePlacesIt) {
    vmtest::run([] {
        CfiBank* bank;
        KCHECK(cfi_probe(&bank, CfiBankConfig{}, 2500));
        std::string before = nor_image();
        u32 data = bytes(std::vector<u8>(1024, 0x3C));
        for (u32 i = 0; i < 3; i++) {
            KCHECK(call(rawflash_write, {0, i, 0, data, 0, 16}) == u32(-1));
            expect("boot block write", vmtest::take_exception(),
                   "java/io/IOException: bootsector not writable");
            KCHECK(call(rawflash_erase, {0, i}) == u32(-1));
            expect("boot block erase", vmtest::take_exception(), "<none>");
            expect("boot block", nor_image() == before ? "unchanged" : "changed", "unchanged");
        }
        u32 back = bytes(std::vector<u8>(1024, 0));
        KCHECK(call(rawflash_read, {0, 2, 0, back, 0, 1024}) == 1024);
        expect("boot block read", shown(back), before.substr(2048, 1024));
        KCHECK(call(rawflash_erase, {0, 3}) == 0);
        KCHECK(call(rawflash_write, {0, 3, 0, data, 0, 1024}) == 0);
        expect("next block write", vmtest::take_exception(), "<none>");
        std::string after = nor_image();
        expect("boot blocks after", after.substr(0, 3072), before.substr(0, 3072));
        expect("next block after", after.substr(3072, 1024), std::string(1024, '\x3c'));
    });
}

} // namespace
