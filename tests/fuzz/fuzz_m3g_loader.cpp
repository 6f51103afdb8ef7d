// The 3D engine's scene file loader over any bytes. With the first byte odd, the rest is taken as
// a file whose section checksums and header file size are made right first, so the objects'
// own checks are reached; with it even, the rest is loaded as it is.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kits/m3g/m3g_engine.h"
#include "nlib/swerve2/swerveglue.h"

namespace {

u32 get32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}

void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; i++)
        p[i] = u8(v >> (8 * i));
}

void repair(std::vector<u8>& f) {
    // The header object's file size (identifier, section head, object head, version, flag).
    if (f.size() >= 12 + 9 + 5 + 3 + 4) put32(&f[12 + 9 + 5 + 3], u32(f.size()));
    size_t at = 12;
    while (at + 13 <= f.size()) {
        u32 total = get32(&f[at + 1]);
        if (total < 13 || total > f.size() - at) break;
        put32(&f[at + total - 4], swerveglue_adler32(1, &f[at], total - 4));
        at += total;
    }
}

} // namespace

// An address above 4 GB in a word is a fault of the engine.
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    m3g_start(swerveglue_services());
    std::vector<u8> file(data + 1, data + size);
    if (data[0] & 1) repair(file);
    u32 before = m3g_liveObjects();
    // External references get a new object each, by turns a picture and a group, or a refusal
    // once four were handed in; PNG pictures load through the same loader.
    M3gLoader* l = m3g_loaderCreate();
    bool loaded = l && m3g_loaderFeed(l, file.data(), u32(file.size())) && m3g_loaderFinish(l);
    for (u32 handed = 0; loaded && m3g_loaderWaiting(l); handed++) {
        u8 name[kM3gMaxExternalName];
        u32 length = m3g_loaderExternalName(l, name, sizeof name);
        M3gObject* o = nullptr;
        if (handed < 4)
            o = length & 1 ? static_cast<M3gObject*>(m3g_imageCreate(M3G_RGB, 2, 2, false))
                           : m3g_create(M3G_GROUP);
        loaded = m3g_loaderSetExternal(l, o) && m3g_loaderFinish(l);
        if (o) m3g_unref(o);
    }
    if (l && !loaded) {
        m3g_unref(m3g_loaderAsObject(l));
        l = nullptr;
    }
    if (l) {
        // Render what loaded into a small target, to reach the objects' use as well.
        static u16 pixels[32 * 32];
        M3gContext* c = m3g_contextCreate();
        if (c && m3g_contextBindPixels(c, 32, 32, 64, pixels)) {
            for (u32 i = 0; i < m3g_loaderObjectCount(l); i++) {
                M3gObject* o = m3g_loaderObject(l, i);
                m3g_animate(o, 100);
                if (o->class_code == M3G_WORLD) m3g_renderWorld(c, static_cast<M3gWorld*>(o));
                if (m3g_isA(o, M3G_GROUP)) {
                    // A ray through the group, meeting meshes as their bones and morph
                    // targets place them.
                    M3gObject* ri = m3g_create(M3G_RAY_INTERSECTION);
                    const float origin[3] = {0.1f, 0.2f, 10}, direction[3] = {0.01f, -0.02f, -1};
                    m3g_pickRay(static_cast<M3gGroup*>(o), ~0u, origin, direction,
                                static_cast<M3gRayIntersection*>(ri));
                    if (ri) m3g_unref(ri);
                }
            }
        }
        if (c) m3g_unref(m3g_contextAsObject(c));
        m3g_unref(m3g_loaderAsObject(l));
    }
    // Whatever the file, nothing stays behind.
    if (m3g_liveObjects() != before) __builtin_trap();
    return 0;
}
