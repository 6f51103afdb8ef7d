// vpk: makes, lists and extracts packed class archives.
//
// Layout (32-bit little-endian words): magic 0xdeadbabe, format version 1, member count n; n keys
// (the first 8 bytes of the MD5 digest of each member's path) sorted ascending; n records
// {uncompressed length, data offset} in key order; the members' raw deflate streams in key order.
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/common/host_files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

constexpr uint32_t kMagic = 0xdeadbabeu;
constexpr uint32_t kVersion = 1;

void usage(FILE* out) {
    fprintf(
        out,
        "usage: vpk pack OUTPUT.vpk SOURCE   pack every file below directory SOURCE, or every\n"
        "                                   member of the jar or zip archive SOURCE\n"
        "       vpk list ARCHIVE.vpk         one line per member: key, length, offset, size\n"
        "       vpk extract ARCHIVE.vpk DIR [PATH...]\n"
        "                                   write the members named by PATH below DIR (or, with\n"
        "                                   no PATH, every member as DIR/KEY)\n"
        "       vpk --help\n"
        "Members are found by the MD5 digest of their path; no names are stored.\n");
}

uint32_t get16(const Bytes& b, size_t at) {
    return b[at] | uint32_t(b[at + 1]) << 8;
}
uint32_t get32(const Bytes& b, size_t at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The whole file, or false with *why ("x: Is a directory").
bool read_file(const std::string& path, Bytes& out, std::string* why) {
    out.clear();
    return hostfiles::read_all(path.c_str(), &out, why);
}

bool write_file(const fs::path& path, const Bytes& data, std::string* why) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    hostfiles::Output out;
    if (!hostfiles::open_output(path.c_str(), &out, why)) return false;
    if (!hostfiles::write_all(&out, data.data(), data.size(), why) ||
        !hostfiles::finish(&out, why)) {
        hostfiles::abandon(&out);
        return false;
    }
    return true;
}

std::string key_of(const std::string& path) {
    unsigned char digest[16];
    unsigned int n = 16;
    EVP_Digest(path.data(), path.size(), digest, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), 8);
}

std::string hex(const std::string& key) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : key) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Deflate gives at most 1032 bytes for each byte of its input (a 258-byte match costs at least
// two bits), so a length beyond that is damage and is refused before anything is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

bool raw_inflate(const unsigned char* in, size_t n, size_t expected, Bytes& out) {
    if (expected > kDeflateMaxRatio * n + 16) return false;
    out.assign(expected + 1, 0); // never an empty buffer: the inflater refuses a null output
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(in);
    z.avail_in = uInt(n);
    z.next_out = out.data();
    z.avail_out = uInt(expected);
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    out.resize(expected);
    return ok;
}

bool raw_deflate(const Bytes& in, Bytes& out) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.assign(deflateBound(&z, uLong(in.size())), 0);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The members of a zip or jar archive (directories left out), every record bounds-checked.
bool read_zip(const Bytes& z, std::map<std::string, Bytes>& members, std::string& error) {
    if (z.size() < 22) return error = "no end record", false;
    size_t end = std::string::npos;
    size_t lowest = z.size() > 65557 ? z.size() - 65557 : 0;
    for (size_t pos = z.size() - 22 + 1; pos-- > lowest;)
        if (get32(z, pos) == 0x06054b50u) {
            end = pos;
            break;
        }
    if (end == std::string::npos) return error = "no end record", false;
    uint32_t count = get16(z, end + 10);
    uint64_t dir = get32(z, end + 16), dir_end = dir + get32(z, end + 12);
    if (dir_end > z.size()) return error = "central directory outside the archive", false;
    uint64_t pos = dir;
    for (uint32_t i = 0; i < count; i++) {
        if (pos + 46 > dir_end || get32(z, pos) != 0x02014b50u)
            return error = "bad central directory record", false;
        uint32_t flags = get16(z, pos + 8), method = get16(z, pos + 10);
        uint32_t clen = get32(z, pos + 20), ulen = get32(z, pos + 24), crc = get32(z, pos + 16);
        uint32_t nlen = get16(z, pos + 28);
        uint64_t next = pos + 46 + nlen + get16(z, pos + 30) + get16(z, pos + 32);
        if (next > dir_end)
            return error = "central directory record runs past the directory", false;
        std::string name(z.begin() + long(pos) + 46, z.begin() + long(pos) + 46 + nlen);
        uint64_t local = get32(z, pos + 42);
        pos = next;
        if (!name.empty() && name.back() == '/') continue;
        if (flags & 1) return error = "encrypted member " + name, false;
        if (local + 30 > z.size() || get32(z, local) != 0x04034b50u)
            return error = "bad local header of " + name, false;
        uint64_t data = local + 30 + get16(z, local + 26) + get16(z, local + 28);
        Bytes content;
        if (method == 0) {
            if (data + ulen > z.size())
                return error = "member runs past the archive: " + name, false;
            content.assign(z.begin() + long(data), z.begin() + long(data + ulen));
        } else if (method == 8) {
            if (data + clen > z.size())
                return error = "member runs past the archive: " + name, false;
            if (!raw_inflate(z.data() + data, clen, ulen, content))
                return error = "damaged member " + name, false;
        } else {
            return error = "unsupported method " + std::to_string(method) + " of " + name, false;
        }
        if (crc32(0, content.data(), uInt(content.size())) != crc)
            return error = "CRC mismatch of " + name, false;
        members[name] = std::move(content);
    }
    return true;
}

bool read_tree(const fs::path& root, std::map<std::string, Bytes>& members, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string rel = fs::relative(it->path(), root).generic_string();
        if (!read_file(it->path().string(), members[rel], &error)) return false;
    }
    if (ec) return error = ec.message(), false;
    return true;
}

int pack(const std::string& output, const std::string& source) {
    std::map<std::string, Bytes> members;
    std::string error;
    bool ok;
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        ok = read_tree(source, members, error);
    } else {
        Bytes z;
        if (!read_file(source, z, &error)) {
            fprintf(stderr, "vpk: %s\n", error.c_str());
            return 1;
        }
        ok = read_zip(z, members, error);
    }
    if (!ok) {
        fprintf(stderr, "vpk: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    struct Member {
        std::string key, path;
        const Bytes* data;
    };
    std::vector<Member> list;
    for (auto& [path, data] : members)
        list.push_back({key_of(path), path, &data});
    std::sort(list.begin(), list.end(), [](const Member& a, const Member& b) {
        return memcmp(a.key.data(), b.key.data(), 8) < 0;
    });
    for (size_t i = 1; i < list.size(); i++)
        if (list[i].key == list[i - 1].key) {
            fprintf(stderr, "vpk: %s and %s have the same key\n", list[i - 1].path.c_str(),
                    list[i].path.c_str());
            return 1;
        }
    uint64_t n = list.size();
    Bytes out, data;
    put32(out, kMagic);
    put32(out, kVersion);
    put32(out, uint32_t(n));
    for (auto& m : list)
        out.insert(out.end(), m.key.begin(), m.key.end());
    uint64_t offset = 12 + 16 * n;
    Bytes records;
    for (auto& m : list) {
        Bytes packed;
        if (!raw_deflate(*m.data, packed)) {
            fprintf(stderr, "vpk: cannot compress %s\n", m.path.c_str());
            return 1;
        }
        put32(records, uint32_t(m.data->size()));
        put32(records, uint32_t(offset + data.size()));
        data.insert(data.end(), packed.begin(), packed.end());
    }
    if (offset + data.size() > 0xFFFFFFFFu) {
        fprintf(stderr, "vpk: archive larger than 4 GB\n");
        return 1;
    }
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), data.begin(), data.end());
    if (!write_file(output, out, &error)) {
        fprintf(stderr, "vpk: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

struct Packed {
    Bytes file;
    uint32_t count = 0;
    std::string key(uint32_t i) const {
        return std::string(reinterpret_cast<const char*>(file.data()) + 12 + 8 * i, 8);
    }
    uint32_t length(uint32_t i) const { return get32(file, 12 + 8ull * count + 8ull * i); }
    uint32_t offset(uint32_t i) const { return get32(file, 12 + 8ull * count + 8ull * i + 4); }
    uint32_t end(uint32_t i) const { return i + 1 < count ? offset(i + 1) : uint32_t(file.size()); }
};

// Reads and checks a packed archive: header, keys in order, data offsets ascending and inside.
bool load(const std::string& path, Packed& p) {
    std::string error;
    if (!read_file(path, p.file, &error)) {
        fprintf(stderr, "vpk: %s\n", error.c_str());
        return false;
    }
    const char* why = nullptr;
    if (p.file.size() < 12 || get32(p.file, 0) != kMagic) {
        why = "not a packed class archive";
    } else {
        p.count = get32(p.file, 8);
        uint64_t header = 12 + 16ull * p.count;
        if (header > p.file.size()) why = "member table runs past the end";
        for (uint32_t i = 0; !why && i < p.count; i++) {
            if (i && memcmp(p.key(i - 1).data(), p.key(i).data(), 8) >= 0)
                why = "keys out of order";
            else if (p.offset(i) < header || p.end(i) < p.offset(i) || p.end(i) > p.file.size())
                why = "member data outside the archive";
        }
    }
    if (why) fprintf(stderr, "vpk: %s: %s\n", path.c_str(), why);
    return !why;
}

bool member(const Packed& p, uint32_t i, Bytes& out) {
    return raw_inflate(p.file.data() + p.offset(i), p.end(i) - p.offset(i), p.length(i), out);
}

int list(const std::string& path) {
    Packed p;
    if (!load(path, p)) return 1;
    for (uint32_t i = 0; i < p.count; i++)
        printf("%s %10u %10u %10u\n", hex(p.key(i)).c_str(), p.length(i), p.offset(i),
               p.end(i) - p.offset(i));
    return 0;
}

int extract(const std::string& path, const fs::path& dir, const std::vector<std::string>& names) {
    Packed p;
    if (!load(path, p)) return 1;
    std::map<std::string, uint32_t> by_key;
    for (uint32_t i = 0; i < p.count; i++)
        by_key[p.key(i)] = i;
    auto save = [&](uint32_t i, const fs::path& to) {
        Bytes data;
        if (!member(p, i, data)) {
            fprintf(stderr, "vpk: %s: damaged member %s\n", path.c_str(), hex(p.key(i)).c_str());
            return false;
        }
        std::string error;
        if (!write_file(to, data, &error)) {
            fprintf(stderr, "vpk: %s\n", error.c_str());
            return false;
        }
        return true;
    };
    int rc = 0;
    if (names.empty()) {
        for (uint32_t i = 0; i < p.count; i++)
            if (!save(i, dir / hex(p.key(i)))) rc = 1;
        return rc;
    }
    for (const std::string& name : names) {
        std::string rel = !name.empty() && name[0] == '/' ? name.substr(1) : name;
        auto it = by_key.find(key_of(rel));
        fs::path to = dir / rel;
        if (it == by_key.end()) {
            fprintf(stderr, "vpk: %s: no member %s\n", path.c_str(), rel.c_str());
            rc = 1;
        } else if (rel.empty() || rel.find("..") != std::string::npos) {
            fprintf(stderr, "vpk: refusing to write %s\n", rel.c_str());
            rc = 1;
        } else if (!save(it->second, to)) {
            rc = 1;
        }
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        usage(stderr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        usage(stdout);
        return 0;
    }
    if (args[0] == "pack" && args.size() == 3) return pack(args[1], args[2]);
    if (args[0] == "list" && args.size() == 2) return list(args[1]);
    if (args[0] == "extract" && args.size() >= 3)
        return extract(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
    usage(stderr);
    return 2;
}
