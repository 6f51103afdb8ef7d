// oresgen: builds a resource image ("ORES", version 1 or 2) from a listing of resources.
//
// A listing has one resource a line: ID TYPE SOURCE. SOURCE is a file (relative to the
// listing's folder), "=TEXT" for the text itself (escapes \n \t \\; a "string" gets its NUL),
// or "#NUMBER" for a 4-byte little-endian integer (decimal or 0x hexadecimal; colours too).
// A TYPE that begins with '/' stores its entries zlib-compressed (8 KiB window). Blank lines
// and lines starting with ';' are skipped.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/framework/resource/ores_format.h"
#include "tools/common/host_files.h"

namespace {

const char kUsage[] =
    "usage: oresgen [--version 1|2] LISTING OUTPUT\n"
    "       oresgen --help\n"
    "\n"
    "Builds a resource image from LISTING and writes it to OUTPUT (- for standard output).\n"
    "Each line of LISTING is 'ID TYPE SOURCE':\n"
    "  ID      a resource id (1 to 4294967295; decimal or 0x hexadecimal)\n"
    "  TYPE    a content type shorter than 32 bytes, e.g. string, integer, image/png,\n"
    "          application/x-compiled-xml; a leading '/' stores the entries zlib-compressed\n"
    "  SOURCE  a file, relative to the listing's folder; '=TEXT' for the text itself\n"
    "          (\\n \\t \\\\ escapes; a string resource gets its NUL); '#NUMBER' for a\n"
    "          4-byte integer or colour\n"
    "Lines that are blank or begin with ';' are skipped.\n"
    "\n"
    "--version 1 writes ids 1..N as entries 1..N (the ids must be exactly those);\n"
    "--version 2 (the default) adds the fixed-id table, so any non-zero ids may be used.\n";

struct Resource {
    uint32_t id;
    std::string type;
    std::vector<uint8_t> data; // as stored
    int line;
};

void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out->push_back(uint8_t(v >> (8 * i)));
}

void set32(std::vector<uint8_t>* out, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; i++)
        (*out)[pos + i] = uint8_t(v >> (8 * i));
}

void pad4(std::vector<uint8_t>* out) {
    while (out->size() % 4)
        out->push_back(0);
}

bool fail(const std::string& why) {
    fprintf(stderr, "oresgen: %s\n", why.c_str());
    return false;
}

bool compress(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, 13, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::vector<uint8_t> buf(deflateBound(&s, uLong(in.size())) + 16);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = uInt(in.size());
    s.next_out = buf.data();
    s.avail_out = uInt(buf.size());
    int rc = deflate(&s, Z_FINISH);
    size_t n = s.total_out;
    deflateEnd(&s);
    if (rc != Z_STREAM_END) return false;
    out->clear();
    put32(out, uint32_t(in.size()));
    out->insert(out->end(), buf.begin(), buf.begin() + long(n));
    return true;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool read_listing(const char* path, std::vector<Resource>* out) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!hostfiles::read_all(path, &bytes, &why)) return fail(why);
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);
    std::string text(bytes.begin(), bytes.end());
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';') continue;
        std::string where = std::string(path) + ":" + std::to_string(number) + ": ";
        // ID and TYPE are words; SOURCE is the rest of the line.
        size_t idEnd = line.find_first_of(" \t", first);
        size_t typeAt = idEnd == std::string::npos ? idEnd : line.find_first_not_of(" \t", idEnd);
        size_t typeEnd = typeAt == std::string::npos ? typeAt : line.find_first_of(" \t", typeAt);
        size_t srcAt =
            typeEnd == std::string::npos ? typeEnd : line.find_first_not_of(" \t", typeEnd);
        if (srcAt == std::string::npos) return fail(where + "expected 'ID TYPE SOURCE'");
        Resource r;
        r.line = number;
        uint64_t id;
        std::string idText = line.substr(first, idEnd - first);
        if (!hostfiles::parse_number(idText.c_str(), 0xFFFFFFFF, &id) || id == 0)
            return fail(where + "bad id '" + idText + "'");
        r.id = uint32_t(id);
        r.type = line.substr(typeAt, typeEnd - typeAt);
        if (r.type.size() >= kOresTypeNameMax || r.type == "/")
            return fail(where + "type '" + r.type + "' must be 1 to " +
                        std::to_string(kOresTypeNameMax - 1) + " bytes");
        std::string source = line.substr(srcAt);
        bool isString = r.type == "string" || r.type == "/string";
        if (source[0] == '=') {
            std::string t = unescape(source.substr(1));
            r.data.assign(t.begin(), t.end());
            if (isString) r.data.push_back(0);
        } else if (source[0] == '#') {
            uint64_t v;
            if (!hostfiles::parse_number(source.c_str() + 1, 0xFFFFFFFF, &v))
                return fail(where + "bad number '" + source + "'");
            put32(&r.data, uint32_t(v));
        } else {
            while (!source.empty() && (source.back() == ' ' || source.back() == '\t'))
                source.pop_back();
            std::string file = source[0] == '/' ? source : folder + source;
            if (!hostfiles::read_all(file.c_str(), &r.data, &why)) return fail(where + why);
            if (isString && (r.data.empty() || r.data.back() != 0)) r.data.push_back(0);
        }
        if (r.data.empty()) return fail(where + "a resource needs at least one byte");
        for (const Resource& o : *out)
            if (o.id == r.id)
                return fail(where + "id " + std::to_string(r.id) + " already on line " +
                            std::to_string(o.line));
        out->push_back(std::move(r));
    }
    if (out->empty()) return fail(std::string(path) + ": no resources");
    return true;
}

bool build(std::vector<Resource> res, int version, std::vector<uint8_t>* image) {
    // Groups in the order their types first appear; entries grouped, in listing order.
    std::vector<std::string> types;
    for (const Resource& r : res)
        if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    auto group_of = [&](const Resource& r) {
        return uint32_t(std::find(types.begin(), types.end(), r.type) - types.begin());
    };
    std::stable_sort(res.begin(), res.end(), [&](const Resource& a, const Resource& b) {
        return group_of(a) < group_of(b);
    });
    if (version == 1) {
        std::vector<uint32_t> ids;
        for (const Resource& r : res)
            ids.push_back(r.id);
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); i++)
            if (ids[i] != i + 1) return fail("version 1 needs the ids 1 to N");
        // Entry n is id n: the entries must already be in id order within the groups.
        for (size_t i = 0; i < res.size(); i++)
            if (res[i].id != i + 1)
                return fail("version 1 needs ids in the order of their types' groups");
    }
    for (Resource& r : res) {
        if (r.type[0] != '/') continue;
        std::vector<uint8_t> packed;
        if (!compress(r.data, &packed)) return fail("zlib failed on id " + std::to_string(r.id));
        r.data.swap(packed);
    }
    uint32_t n = uint32_t(res.size()) + (version == 2 ? 1 : 0);
    uint32_t t = uint32_t(types.size());
    std::vector<uint8_t>& out = *image;
    out.clear();
    out.insert(out.end(), {'O', 'R', 'E', 'S'});
    put32(&out, uint32_t(version));
    put32(&out, n);
    size_t entryOffsets = out.size();
    out.resize(out.size() + 4 * n);
    put32(&out, t);
    size_t groupOffsets = out.size();
    out.resize(out.size() + 4 * t);
    uint32_t first = 0;
    for (uint32_t g = 0; g < t; g++) {
        set32(&out, groupOffsets + 4 * g, uint32_t(out.size() - (groupOffsets + 4 * g)));
        uint32_t count = 0;
        for (const Resource& r : res)
            count += group_of(r) == g;
        put32(&out, 0);
        put32(&out, first);
        put32(&out, count);
        out.insert(out.end(), types[g].begin(), types[g].end());
        out.push_back(0);
        pad4(&out);
        first += count;
    }
    auto entry = [&](uint32_t index, uint32_t group, const std::vector<uint8_t>& data) {
        size_t word = entryOffsets + 4 * index;
        set32(&out, word, uint32_t(out.size() - (word + 4)));
        put32(&out, uint32_t(data.size()));
        put32(&out, group);
        out.insert(out.end(), data.begin(), data.end());
        pad4(&out);
    };
    for (uint32_t i = 0; i < res.size(); i++)
        entry(i, group_of(res[i]), res[i].data);
    if (version == 2) {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t i = 0; i < res.size(); i++)
            pairs.push_back({res[i].id, i});
        std::sort(pairs.begin(), pairs.end());
        std::vector<uint8_t> table;
        for (auto& p : pairs) {
            put32(&table, p.first);
            put32(&table, p.second);
        }
        entry(n - 1, t, table);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int version = 2;
    std::vector<const char*> args;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--version") && i + 1 < argc) {
            version = atoi(argv[++i]);
            if (version != 1 && version != 2) {
                fputs("oresgen: --version is 1 or 2\n", stderr);
                return 2;
            }
            continue;
        }
        args.push_back(argv[i]);
    }
    if (args.size() != 2) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::vector<Resource> res;
    std::vector<uint8_t> image;
    if (!read_listing(args[0], &res) || !build(std::move(res), version, &image)) return 1;
    hostfiles::Output out;
    std::string why;
    const char* path = strcmp(args[1], "-") ? args[1] : nullptr;
    if (!hostfiles::open_output(path, &out, &why) ||
        !hostfiles::write_all(&out, image.data(), image.size(), &why) ||
        !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        fprintf(stderr, "oresgen: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
