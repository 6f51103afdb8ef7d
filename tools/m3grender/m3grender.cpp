// m3grender: loads a 3D scene file with the engine and renders its World into a PNG, or lists
// the objects it loaded (--dump). External references are resolved beside the file, as the Java
// loader resolves them.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kits/m3g/m3g_engine.h"
#include "nlib/swerve2/swerveglue.h"
#include "tools/m3grender/m3g_dump.h"

namespace {

void usage(FILE* out) {
    std::fprintf(
        out, "usage: m3grender [--size WxH] [--time MS] [--frames N] IN.m3g OUT.png\n"
             "       m3grender --dump IN.m3g\n"
             "  Loads IN.m3g with the 3D engine, animates its first World to the world time MS\n"
             "  (default 0) and renders it from the World's active camera into an RGB565\n"
             "  target of WxH pixels (default 176x208), written as OUT.png; --frames renders\n"
             "  it N times (default 1), for timing. --dump prints\n"
             "  every object loaded, one line each, in file order. IN may also be a PNG\n"
             "  picture (one Image2D). An external reference names a file beside IN (no\n"
             "  \"..\", scheme or leading \"/\"), whose first root object stands for it. A\n"
             "  file that does not load exits with status 1 and prints the exception class\n"
             "  and error kind.\n");
}

bool read_file(const char* path, std::vector<u8>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    u8 chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_png(const char* path, const u16* pixels, u32 w, u32 h) {
    std::vector<u8> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; i++) {
        u16 p = pixels[i];
        u32 r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        rgb[i * 3] = u8((r << 3) | (r >> 2));
        rgb[i * 3 + 1] = u8((g << 2) | (g >> 4));
        rgb[i * 3 + 2] = u8((b << 3) | (b >> 2));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

// A reference name that stays beside the file: relative, no scheme, no empty or ".." segment.
bool plain_relative(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos ||
        name.find('\\') != std::string::npos)
        return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        std::string segment = name.substr(at, end - at);
        if (segment.empty() || segment == "..") return false;
        at = end + 1;
    }
    return true;
}

constexpr u32 kMaxDepth = 8;

// Loads the file at path, resolving its external references beside it; null with the error
// kind when it does not load. chain holds the files being loaded, which a reference may not
// name again.
M3gLoader* load_resolving(const std::string& path, std::vector<std::string>& chain, u32* budget) {
    std::vector<u8> data;
    if (!read_file(path.c_str(), data)) {
        m3g_setError(M3G_E_IO);
        return nullptr;
    }
    M3gLoader* l = m3g_loaderCreate();
    if (!l) return nullptr;
    std::string base = path.substr(0, path.rfind('/') + 1);
    chain.push_back(path);
    bool ok = m3g_loaderFeed(l, data.data(), u32(data.size())) && m3g_loaderFinish(l);
    while (ok && m3g_loaderWaiting(l)) {
        std::string name(m3g_loaderExternalName(l, nullptr, 0), '\0');
        m3g_loaderExternalName(l, reinterpret_cast<u8*>(name.data()), u32(name.size()));
        M3gObject* object = nullptr;
        M3gLoader* other = nullptr;
        std::string target = base + name;
        bool cycle = false;
        for (const std::string& c : chain)
            cycle |= c == target;
        if (plain_relative(name) && !cycle && chain.size() <= kMaxDepth && *budget > 0) {
            --*budget;
            other = load_resolving(target, chain, budget);
            if (other && m3g_loaderRootCount(other) > 0) object = m3g_loaderRoot(other, 0);
        }
        ok = m3g_loaderSetExternal(l, object) && m3g_loaderFinish(l);
        if (other) {
            u32 e = m3g_lastError();
            m3g_unref(m3g_loaderAsObject(other));
            m3g_setError(e);
        }
    }
    chain.pop_back();
    if (!ok) {
        u32 e = m3g_lastError();
        m3g_unref(m3g_loaderAsObject(l));
        m3g_setError(e);
        return nullptr;
    }
    return l;
}

int fail_kind(const char* what) {
    u32 kind = m3g_lastError();
    const char* cls = m3g_exceptionClass(kind);
    std::fprintf(stderr, "m3grender: %s: %s (kind %u)\n", what, cls ? cls : "no exception", kind);
    return 1;
}

bool parse_size(const char* s, u32* w, u32* h) {
    char* end;
    unsigned long a = std::strtoul(s, &end, 10);
    if (*end != 'x') return false;
    unsigned long b = std::strtoul(end + 1, &end, 10);
    if (*end || a == 0 || b == 0 || a > 2048 || b > 2048) return false;
    *w = u32(a);
    *h = u32(b);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    u32 width = 176, height = 208;
    long time_ms = 0;
    long frames = 1;
    bool dump = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--size" && i + 1 < argc) {
            if (!parse_size(argv[++i], &width, &height)) {
                std::fprintf(stderr, "m3grender: bad size %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--time" && i + 1 < argc) {
            char* end;
            time_ms = std::strtol(argv[++i], &end, 10);
            if (*end || time_ms < 0 || time_ms > 0x7FFFFFFF) {
                std::fprintf(stderr, "m3grender: bad time %s\n", argv[i]);
                return 2;
            }
        } else if (a == "--frames" && i + 1 < argc) {
            char* end;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames < 1 || frames > 1000000) {
                std::fprintf(stderr, "m3grender: bad frame count %s\n", argv[i]);
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            usage(stderr);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != (dump ? 1u : 2u)) {
        usage(stderr);
        return 2;
    }
    if (FILE* f = std::fopen(files[0], "rb")) {
        std::fclose(f);
    } else {
        std::fprintf(stderr, "m3grender: cannot read %s\n", files[0]);
        return 2;
    }
    m3g_start(swerveglue_services());
    std::vector<std::string> chain;
    u32 budget = 64;
    M3gLoader* loader = load_resolving(files[0], chain, &budget);
    if (!loader) return fail_kind(files[0]);
    if (dump) {
        for (u32 i = 0; i < m3g_loaderObjectCount(loader); i++)
            m3g_dumpObject(stdout, loader, m3g_loaderObject(loader, i));
        m3g_unref(m3g_loaderAsObject(loader));
        return 0;
    }
    M3gWorld* world = nullptr;
    for (u32 i = 0; i < m3g_loaderObjectCount(loader) && !world; i++) {
        M3gObject* o = m3g_loaderObject(loader, i);
        if (o->class_code == M3G_WORLD) world = static_cast<M3gWorld*>(o);
    }
    if (!world) {
        m3g_setError(M3G_E_IO);
        return fail_kind("the file holds no World");
    }
    std::vector<u16> pixels(size_t(width) * height);
    M3gContext* context = m3g_contextCreate();
    bool ok = context && m3g_animate(world, s32(time_ms)) &&
              m3g_contextBindPixels(context, width, height, width * 2, pixels.data()) &&
              m3g_renderWorld(context, world);
    for (long f = 1; ok && f < frames; f++)
        ok = m3g_renderWorld(context, world);
    if (!ok) return fail_kind("rendering");
    m3g_unref(m3g_contextAsObject(context));
    m3g_unref(m3g_loaderAsObject(loader));
    if (!write_png(files[1], pixels.data(), width, height)) {
        std::fprintf(stderr, "m3grender: cannot write %s\n", files[1]);
        return 2;
    }
    return 0;
}
