// java.lang.String natives (stack convention): comparison, searching, hashing, copying, case
// mapping and interning over the Strings' shared char arrays. Natives never write into a
// String's value; only the cached hash is stored.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/chartables.h"
#include "native/java/lang/strings.h"
#include "native/stub_preamble.h"

namespace {

bool is_string(const ObjHandle* object, const ObjHandle* string_class) {
    return !handle_is_array(object) && instance_class(object) == string_class;
}

bool same_chars(const u16* a, const u16* b, s32 n) {
    return n <= 0 || memcmp(a, b, u32(n) * 2) == 0;
}

s32 compare(const ObjHandle* a, const ObjHandle* b) {
    s32 n1 = string_count(a), n2 = string_count(b);
    const u16 *c1 = string_chars(a), *c2 = string_chars(b);
    s32 n = n1 < n2 ? n1 : n2;
    for (s32 i = 0; i < n; i++)
        if (c1[i] != c2[i]) return s32(c1[i]) - s32(c2[i]);
    return n1 - n2;
}

// Bit 31 or bit 30 set in any of them: negative, or beyond any String.
bool out_of_range(s32 a, s32 b, s32 c) {
    return (u32(a) | u32(b) | u32(c)) & 0xC0000000u;
}

bool region_matches(const ObjHandle* self, bool ignore_case, s32 toffset, const ObjHandle* other,
                    s32 ooffset, s32 len) {
    if (out_of_range(toffset, ooffset, len) || toffset + len > string_count(self) ||
        ooffset + len > string_count(other))
        return len < 0;
    const u16* a = string_chars(self) + toffset;
    const u16* b = string_chars(other) + ooffset;
    return ignore_case ? string_regionEqualsIgnoreCase(a, b, len) : same_chars(a, b, len);
}

u32* answer(u32* p, bool value) {
    return native_return(p, value ? 1 : 0);
}

s32 index_of_char(const ObjHandle* self, s32 ch, s32 from) {
    s32 n = string_count(self);
    if (from < 0) from = 0;
    if (ch < 0 || ch > 0xFFFF) return -1;
    const u16* c = string_chars(self);
    for (s32 i = from; i < n; i++)
        if (c[i] == ch) return i;
    return -1;
}

s32 last_index_of_char(const ObjHandle* self, s32 ch, s32 from) {
    s32 n = string_count(self);
    if (from >= n) from = n - 1;
    if (ch < 0 || ch > 0xFFFF) return -1;
    const u16* c = string_chars(self);
    for (s32 i = from; i >= 0; i--)
        if (c[i] == ch) return i;
    return -1;
}

// The receiver's chars mapped to one case, or null when the mapping changes none.
ObjHandle* mapped_chars(const ObjHandle* self, u16 (*map)(u16)) {
    s32 n = string_count(self);
    const u16* c = string_chars(self);
    s32 first = 0;
    while (first < n && map(c[first]) == c[first])
        first++;
    if (first == n) return nullptr;
    ObjHandle* array = gc_newArray(kTypeChar, u32(n));
    if (!array) return static_cast<ObjHandle*>(vm_throwOutOfMemoryError());
    u16* out = native_fields<u16>(array);
    memcpy(out, c, u32(first) * 2);
    for (s32 i = first; i < n; i++)
        out[i] = map(c[i]);
    return array;
}

} // namespace

bool string_regionEqualsIgnoreCase(const u16* a, const u16* b, s32 n) {
    for (s32 i = 0; i < n; i++) {
        u16 x = a[i], y = b[i];
        if (x == y) continue;
        u16 ux = char_toUpperCase(x), uy = char_toUpperCase(y);
        if (ux == uy || char_toLowerCase(ux) == char_toLowerCase(uy)) continue;
        return false;
    }
    return true;
}

s32 string_indexOfString(const ObjHandle* receiver, const ObjHandle* str, s32 from) {
    if (!str) {
        vm_throwNullPointerException(nullptr);
        return -1;
    }
    s32 count = string_count(receiver), n = string_count(str);
    if (from < 0) from = 0;
    if (from >= count) return n == 0 ? count : -1;
    if (n == 0) return from;
    const u16* c = string_chars(receiver);
    const u16* s = string_chars(str);
    u16 first = s[0];
    for (s32 i = from, max = count - n; i <= max; i++) {
        if (c[i] != first) continue;
        if (same_chars(c + i + 1, s + 1, n - 1)) return i;
    }
    return -1;
}

NATIVE_METHOD("java/lang/String", "charAt", "(I)C", string_charAt) {
    const ObjHandle* self = native_object(p[0]);
    s32 index = s32(p[1]);
    if (u32(index) >= u32(string_count(self))) {
        vm_throwByClassName(nullptr, "java/lang/StringIndexOutOfBoundsException", "%d", index);
        return native_return(p, 0);
    }
    return native_return(p, string_chars(self)[index]);
}

NATIVE_METHOD("java/lang/String", "equals", "(Ljava/lang/Object;)Z", string_equals) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* other = native_object(p[1]);
    if (self == other) return answer(p, true);
    if (!other || !is_string(other, instance_class(self))) return answer(p, false);
    s32 n = string_count(self);
    return answer(p, n == string_count(other) &&
                         same_chars(string_chars(self), string_chars(other), n));
}

NATIVE_METHOD("java/lang/String", "equalsIgnoreCase", "(Ljava/lang/String;)Z",
              string_equalsIgnoreCase) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* other = native_object(p[1]);
    if (self == other) return answer(p, true);
    if (!other || string_count(other) != string_count(self)) return answer(p, false);
    return answer(p, string_regionEqualsIgnoreCase(string_chars(self), string_chars(other),
                                                   string_count(self)));
}

NATIVE_METHOD("java/lang/String", "compareTo", "(Ljava/lang/String;)I", string_compareTo) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* other = native_object(p[1]);
    if (self == other) return native_return(p, 0);
    if (!other) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    return native_return(p, u32(compare(self, other)));
}

NATIVE_METHOD("java/lang/String", "compareTo", "(Ljava/lang/Object;)I", string_compareToObject) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* other = native_object(p[1]);
    if (self == other) return native_return(p, 0);
    if (!other) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    if (!is_string(other, instance_class(self))) {
        vm_throwClassCastException(nullptr);
        return native_return(p, 0);
    }
    return native_return(p, u32(compare(self, other)));
}

NATIVE_METHOD("java/lang/String", "regionMatches", "(ILjava/lang/String;II)Z",
              string_regionMatches) {
    const ObjHandle* other = native_object(p[2]);
    if (!other) {
        vm_throwNullPointerException(nullptr);
        return answer(p, false);
    }
    return answer(
        p, region_matches(native_object(p[0]), false, s32(p[1]), other, s32(p[3]), s32(p[4])));
}

NATIVE_METHOD("java/lang/String", "regionMatches", "(ZILjava/lang/String;II)Z",
              string_regionMatchesIgnoreCase) {
    const ObjHandle* other = native_object(p[3]);
    if (!other) {
        vm_throwNullPointerException(nullptr);
        return answer(p, false);
    }
    return answer(
        p, region_matches(native_object(p[0]), p[1] != 0, s32(p[2]), other, s32(p[4]), s32(p[5])));
}

NATIVE_METHOD("java/lang/String", "startsWith", "(Ljava/lang/String;I)Z", string_startsWithAt) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* prefix = native_object(p[1]);
    s32 toffset = s32(p[2]);
    if (!prefix) {
        vm_throwNullPointerException(nullptr);
        return answer(p, false);
    }
    s32 n = string_count(prefix);
    if (toffset < 0 || toffset > string_count(self) - n) return answer(p, false);
    return answer(p, same_chars(string_chars(self) + toffset, string_chars(prefix), n));
}

NATIVE_METHOD("java/lang/String", "startsWith", "(Ljava/lang/String;)Z", string_startsWith) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* prefix = native_object(p[1]);
    if (!prefix) {
        vm_throwNullPointerException(nullptr);
        return answer(p, false);
    }
    s32 n = string_count(prefix);
    if (n > string_count(self)) return answer(p, false);
    return answer(p, same_chars(string_chars(self), string_chars(prefix), n));
}

NATIVE_METHOD("java/lang/String", "endsWith", "(Ljava/lang/String;)Z", string_endsWith) {
    const ObjHandle* self = native_object(p[0]);
    const ObjHandle* suffix = native_object(p[1]);
    if (!suffix) {
        vm_throwNullPointerException(nullptr);
        return answer(p, false);
    }
    s32 n = string_count(suffix), count = string_count(self);
    if (n > count) return answer(p, false);
    return answer(p, same_chars(string_chars(self) + count - n, string_chars(suffix), n));
}

NATIVE_METHOD("java/lang/String", "hashCode", "()I", string_hashCodeNative) {
    return native_return(p, u32(string_hashCode(native_object(p[0]))));
}

NATIVE_METHOD("java/lang/String", "indexOf", "(I)I", string_indexOfChar) {
    return native_return(p, u32(index_of_char(native_object(p[0]), s32(p[1]), 0)));
}

NATIVE_METHOD("java/lang/String", "indexOf", "(II)I", string_indexOfCharFrom) {
    return native_return(p, u32(index_of_char(native_object(p[0]), s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("java/lang/String", "indexOf", "(Ljava/lang/String;)I", string_indexOf) {
    return native_return(p, u32(string_indexOfString(native_object(p[0]), native_object(p[1]), 0)));
}

NATIVE_METHOD("java/lang/String", "indexOf", "(Ljava/lang/String;I)I", string_indexOfFrom) {
    return native_return(
        p, u32(string_indexOfString(native_object(p[0]), native_object(p[1]), s32(p[2]))));
}

NATIVE_METHOD("java/lang/String", "lastIndexOf", "(I)I", string_lastIndexOfChar) {
    const ObjHandle* self = native_object(p[0]);
    return native_return(p, u32(last_index_of_char(self, s32(p[1]), string_count(self) - 1)));
}

NATIVE_METHOD("java/lang/String", "lastIndexOf", "(II)I", string_lastIndexOfCharFrom) {
    return native_return(p, u32(last_index_of_char(native_object(p[0]), s32(p[1]), s32(p[2]))));
}

NATIVE_METHOD("java/lang/String", "toCharArray", "()[C", string_toCharArray) {
    const ObjHandle* self = native_object(p[0]);
    s32 n = string_count(self);
    ObjHandle* array = gc_newArray(kTypeChar, u32(n));
    if (!array) return native_returnObject(p, static_cast<ObjHandle*>(vm_throwOutOfMemoryError()));
    memcpy(native_fields<u16>(array), string_chars(self), u32(n) * 2);
    return native_returnObject(p, array);
}

NATIVE_METHOD("java/lang/String", "intern", "()Ljava/lang/String;", string_intern) {
    ObjHandle* canonical = vm_internString(native_object(p[0]));
    if (!canonical) vm_throwOutOfMemoryError();
    return native_returnObject(p, canonical);
}

NATIVE_METHOD("java/lang/String", "lowerCaseChars", "()[C", string_lowerCaseChars) {
    return native_returnObject(p, mapped_chars(native_object(p[0]), char_toLowerCase));
}

NATIVE_METHOD("java/lang/String", "upperCaseChars", "()[C", string_upperCaseChars) {
    return native_returnObject(p, mapped_chars(native_object(p[0]), char_toUpperCase));
}
