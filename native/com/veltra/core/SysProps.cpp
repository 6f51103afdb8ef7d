// com.veltra.core.SysProps.getPlatformStrings (stack convention, static): the platform's system
// properties as 25 key and value pairs, always in the same order.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/grl/surface/display.h"
#include "ruda/omap/board/board_early.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/nv/nv_items.h"
#include "ruda/port/print/print.h"

namespace {

constexpr s32 kPairs = 25;
constexpr u32 kPathBuffer = 21;
constexpr u32 kJavaVolume = 0, kExtensionVolume = 0;

const char* const kKeys[kPairs] = {
    "os.name",
    "os.version",
    "os.arch",
    "com.veltra.hw.touchscreen",
    "com.veltra.hw.keyboard",
    "com.veltra.os.build.by",
    "com.veltra.os.build.host",
    "com.veltra.os.build.date",
    "com.veltra.os.build.secs",
    "com.veltra.os.build.compiler",
    "com.veltra.os.build.label",
    "net.veltra.os.version.bluetooth.fingerprint",
    "net.veltra.os.version.telephony.fingerprint",
    "com.veltra.hw.vid.display0",
    "com.veltra.hw.radio",
    "veltra.jre.lib",
    "java.home",
    "java.class.path",
    "java.ext.dirs",
    "java.library.path",
    "net.veltra.user.mount",
    "net.veltra.sys.mount",
    "com.veltra.hw.formfactor",
    "remote.phone.host.info",
    "net.veltra.phone.serialnumber",
};

const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The build's time from the compiler's "Mmm dd yyyy hh:mm:ss" (taken as UTC).
struct BuildTime {
    s32 year = 1970, month = 0, day = 1, hour = 0, minute = 0, second = 0;

    explicit BuildTime(const char* when) {
        if (!when || strlen(when) < 20) return;
        for (s32 i = 0; i < 12; i++)
            if (!strncmp(kMonths + 3 * i, when, 3)) month = i;
        day = number(when + 4, 2);
        year = number(when + 7, 4);
        hour = number(when + 12, 2);
        minute = number(when + 15, 2);
        second = number(when + 18, 2);
    }
    static s32 number(const char* s, s32 n) {
        s32 v = 0;
        for (s32 i = 0; i < n; i++)
            if (s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i] - '0');
        return v;
    }
    // Seconds since 1970-01-01 00:00 UTC.
    s64 seconds() const {
        static const s32 kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        s64 days = s64(year - 1970) * 365 + (year - 1969) / 4 - (year - 1901) / 100 +
                   (year - 1601) / 400 + kBefore[month] + day - 1;
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (leap && month > 1) days++;
        return ((days * 24 + hour) * 60 + minute) * 60 + second;
    }
    // "Sep 22 2006 11:08:10 AM"
    void text(char* out, u32 size) const {
        s32 h = hour % 12 == 0 ? 12 : hour % 12;
        ksnprintf(out, s32(size), "%.3s %d %d %02d:%02d:%02d %s", kMonths + 3 * month, day, year, h,
                  minute, second, hour < 12 ? "AM" : "PM");
    }
};

// "/ffs<slot><suffix>" for a flash volume; a volume the flash layer does not know is reported.
void volume_path(char* buffer, s32 volume, const char* suffix) {
    ErrorCode slot = ffs_volume_index(u32(volume));
    if (is_error(slot)) kprintf("invalid volume:%d error:%R\n", volume, slot);
    ksnprintf(buffer, s32(kPathBuffer), "/ffs%d%s", s32(slot), suffix);
}

} // namespace

NATIVE_METHOD("com/veltra/core/SysProps", "getPlatformStrings", "()[Ljava/lang/String;",
              sysprops_getPlatformStrings) {
    ObjHandle* strings = vm_wellKnownClass("java/lang/String");
    ObjHandle* array = strings ? gc_newObjectArray(strings, 2 * kPairs) : nullptr;
    if (!array) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    s32 at = 0;
    // Each key and value becomes a string as it is placed (the array keeps the earlier ones).
    auto put = [&](const char* value) {
        ObjHandle* key = vm_newStringFromUtf8(kKeys[at / 2]);
        if (key) object_data(array)[at] = ptr_word(key);
        ObjHandle* v = key ? vm_newStringFromUtf8(value ? value : "") : nullptr;
        if (v) object_data(array)[at + 1] = ptr_word(v);
        at += 2;
        return v != nullptr;
    };
    const BuildInfo& b = build_info;
    BuildTime when(b.when);
    char date[40], secs[32], release[96];
    when.text(date, sizeof date);
    ksnprintf(secs, sizeof secs, "%d", s32(when.seconds()));
    ksnprintf(release, sizeof release, "%s (%.11s)", b.release, b.when ? b.when : "");
    GrlDisplay* display = grl_primary_display;
    const char* radio = board_radio_name();
    const char* first[] = {b.system,
                           release,
                           "ARM",
                           board_has_touchscreen() ? "true" : "false",
                           board_has_keypad() ? "true" : "false",
                           b.user,
                           b.host,
                           date,
                           secs,
                           b.compiler,
                           b.label,
                           b.bluetooth_fingerprint,
                           b.telephony_fingerprint,
                           display && display->java_class ? display->java_class : "",
                           radio ? radio : "none"};
    for (const char* v : first)
        if (!put(v)) return native_returnObject(p, nullptr);

    auto* path = static_cast<char*>(emalloc(kPathBuffer));
    if (!path || is_error_ptr(path)) {
        stdio_printf("%s(..) malloc error:%R\n", "com_veltra_core_SysProps_getPlatformStrings",
                     u32(uptr(path)));
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    struct Path {
        s32 volume;
        const char* suffix;
    } paths[] = {{s32(kJavaVolume), "/jre/lib"},     {s32(kJavaVolume), "/jre"},
                 {s32(kJavaVolume), "/jre/classes"}, {s32(kExtensionVolume), "/jre/lib/ext"},
                 {s32(kJavaVolume), "/jre/lib"},     {ffs_user_volume(), ""}};
    bool ok = true;
    for (const Path& q : paths) {
        volume_path(path, q.volume, q.suffix);
        ok = ok && put(path);
    }
    if (ok) {
        s32 system = ffs_system_volume();
        if (system >= 0) volume_path(path, system, "");
        ok = put(system >= 0 ? path : "");
    }
    efree(path);
    if (!ok) return native_returnObject(p, nullptr);

    char serial[32];
    if (!nv_get_sernum(serial, sizeof serial)) serial[0] = 0;
    serial[sizeof serial - 1] = 0;
    const char* last[] = {board_form_factor(), "", serial};
    for (const char* v : last)
        if (!put(v)) return native_returnObject(p, nullptr);
    return native_returnObject(p, array);
}
