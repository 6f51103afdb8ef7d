// The class path: "rt.vpk" and the jar and zip archives of "jre/lib/ext" on flash volumes 0 to 4.
// Only the system volume (0) feeds the boot class path; the user-writable volumes' archives are
// registered as extension archives, so that nothing a user can write is ever trusted system code.
#include "jvm/veltra/vrep.h"
#include "jvm/veltra/vrep_volume.h"

s32 vrep_scanVolumes();

namespace {

constexpr u32 kVolumes = 5;
constexpr u32 kSystemVolume = 0;
constexpr s32 kNameUnits = 512;
constexpr char kDir[] = "jre/lib/ext";
constexpr char kPrefix[] = "jre/lib/ext/";
constexpr u32 kPrefixUnits = sizeof kPrefix - 1;

bool equals(const u16* name, const char* ascii) {
    for (; *ascii; name++, ascii++)
        if (*name != u16(u8(*ascii))) return false;
    return *name == 0;
}

// Only names whose part after the last '.' is exactly jar, JAR, zip or ZIP, and never "rt.vpk".
bool is_archive_name(const u16* name) {
    const u16* dot = nullptr;
    for (const u16* p = name; *p; p++)
        if (*p == '.') dot = p;
    if (!dot || equals(name, "rt.vpk")) return false;
    const u16* ext = dot + 1;
    return equals(ext, "jar") || equals(ext, "JAR") || equals(ext, "zip") || equals(ext, "ZIP");
}

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

void open_and_register(const VrepVolumeOps* v, u32 volume, const u16* path) {
    void* file = v->open(volume, path, "r");
    if (failed(file)) return;
    u32 rc = volume == kSystemVolume ? vrep_registerArchive(kVrepFlash, path, file)
                                     : vrep_registerExtensionArchive(path, file);
    if (rc != 0) v->close(file);
}

} // namespace

s32 vrep_scanVolumes() {
    const VrepVolumeOps* v = vrep_volume_ops();
    s32 status = -1;
    u16 path[kPrefixUnits + kNameUnits];
    for (u32 i = 0; i < kPrefixUnits; i++)
        path[i] = u16(u8(kPrefix[i]));
    u16* name = path + kPrefixUnits;
    for (u32 volume = 0; volume < kVolumes; volume++) {
        void* listing = v->opendir(volume, kDir);
        if (failed(listing)) continue;
        static const char kRuntime[] = "rt.vpk";
        for (u32 i = 0; i < sizeof kRuntime; i++)
            name[i] = u16(u8(kRuntime[i]));
        open_and_register(v, volume, path);
        for (;;) {
            if (v->readdir(listing, name, kNameUnits) < 0) break;
            name[kNameUnits - 1] = 0;
            if (is_archive_name(name)) open_and_register(v, volume, path);
        }
        v->closedir(listing);
        status = 0;
    }
    return status;
}
