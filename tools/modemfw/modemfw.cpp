// modemfw: makes the dummy modem files of the build: a firmware image that the modem model
// accepts (an exception vector table of forward branches, then a version text), an empty image
// of the modem's file system, zip archives of one deflated member, and C++ arrays of a file.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/common/host_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

void usage(FILE* out) {
    fprintf(out,
            "usage: modemfw firmware OUT SIZE     firmware of SIZE bytes\n"
            "       modemfw ffs OUT SIZE          an empty modem file-system image\n"
            "       modemfw zip OUT NAME IN       a zip archive with IN deflated as NAME\n"
            "       modemfw embed OUT SYMBOL IN   a C++ file defining SYMBOL[] and SYMBOL_size\n"
            "       modemfw --help\n");
}

// The whole of b as the file path, or false with *why (a file made here is removed again).
bool write_file(const char* path, const Bytes& b, std::string* why) {
    hostfiles::Output out;
    if (!hostfiles::open_output(path, &out, why)) return false;
    if (!hostfiles::write_all(&out, b.data(), b.size(), why) || !hostfiles::finish(&out, why)) {
        hostfiles::abandon(&out);
        return false;
    }
    return true;
}

void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

Bytes firmware(size_t size) {
    Bytes b(size < 64 ? 64 : size, 0);
    for (unsigned i = 0; i < 8; i++) {
        uint32_t w = 0xEA000000u | (0x100 + i); // branches forward
        memcpy(&b[4 * i], &w, 4);
    }
    const char text[] = "GSM modem model firmware 1.13";
    memcpy(&b[32], text, sizeof text);
    return b;
}

Bytes ffs_image(size_t size) {
    Bytes b(size < 16 ? 16 : size, 0);
    memcpy(b.data(), "Ffs#", 4);
    return b;
}

bool deflate_raw(const Bytes& in, Bytes* out) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out->resize(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytes::value_type*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out->data();
    z.avail_out = uInt(out->size());
    int r = deflate(&z, Z_FINISH);
    out->resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

bool zip_one(const std::string& name, const Bytes& data, Bytes* zip) {
    Bytes packed;
    if (!deflate_raw(data, &packed)) return false;
    uint32_t crc = uint32_t(crc32(0, data.data(), uInt(data.size())));
    Bytes& z = *zip;
    put32(z, 0x04034B50);
    put16(z, 20), put16(z, 0), put16(z, 8), put16(z, 0), put16(z, 0x21);
    put32(z, crc), put32(z, uint32_t(packed.size())), put32(z, uint32_t(data.size()));
    put16(z, uint32_t(name.size())), put16(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    z.insert(z.end(), packed.begin(), packed.end());
    uint32_t central = uint32_t(z.size());
    put32(z, 0x02014B50);
    put16(z, 20), put16(z, 20), put16(z, 0), put16(z, 8), put16(z, 0), put16(z, 0x21);
    put32(z, crc), put32(z, uint32_t(packed.size())), put32(z, uint32_t(data.size()));
    put16(z, uint32_t(name.size())), put16(z, 0), put16(z, 0), put16(z, 0), put16(z, 0);
    put32(z, 0), put32(z, 0);
    z.insert(z.end(), name.begin(), name.end());
    uint32_t central_size = uint32_t(z.size()) - central;
    put32(z, 0x06054B50);
    put16(z, 0), put16(z, 0), put16(z, 1), put16(z, 1);
    put32(z, central_size), put32(z, central), put16(z, 0);
    return true;
}

bool embed(const char* out, const char* symbol, const Bytes& data, std::string* why) {
    std::string s = "// Made by modemfw.\n#include <cstdint>\n\nalignas(8) extern const uint8_t ";
    s += std::string(symbol) + "[] = {";
    char b[16];
    for (size_t i = 0; i < data.size(); i++) {
        snprintf(b, sizeof b, "%s%u,", i % 20 ? "" : "\n    ", unsigned(data[i]));
        s += b;
    }
    s += "\n};\nextern const uint32_t " + std::string(symbol) +
         "_size = " + std::to_string(data.size()) + ";\n";
    return write_file(out, Bytes(s.begin(), s.end()), why);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "--help")) {
        usage(stdout);
        return 0;
    }
    if (argc < 4) {
        usage(stderr);
        return 2;
    }
    std::string cmd = argv[1];
    const char* out = argv[2];
    Bytes result;
    if ((cmd == "firmware" || cmd == "ffs") && argc == 4) {
        long size = strtol(argv[3], nullptr, 0);
        if (size <= 0 || size > (16l << 20)) {
            fprintf(stderr, "modemfw: bad size %s\n", argv[3]);
            return 2;
        }
        result = cmd == "firmware" ? firmware(size_t(size)) : ffs_image(size_t(size));
    } else if ((cmd == "zip" || cmd == "embed") && argc == 5) {
        Bytes in;
        std::string why;
        if (!hostfiles::read_all(argv[4], &in, &why)) {
            fprintf(stderr, "modemfw: %s\n", why.c_str());
            return 1;
        }
        if (cmd == "embed") {
            if (!embed(out, argv[3], in, &why)) {
                fprintf(stderr, "modemfw: %s\n", why.c_str());
                return 1;
            }
            return 0;
        }
        if (!zip_one(argv[3], in, &result)) {
            fprintf(stderr, "modemfw: deflate failed\n");
            return 1;
        }
    } else {
        usage(stderr);
        return 2;
    }
    std::string why;
    if (!write_file(out, result, &why)) {
        fprintf(stderr, "modemfw: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
