// Value lists of form controls: ";"-separated items, the variables that hold them and the
// option flag strings (see disptext.h).
#include <cstring>

#include "browser/engine/framework/util/vars.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The string of a handle: its bytes up to the first NUL, never past the handle; with
// `terminated` only a string whose NUL lies inside the handle.
bool text_of(uint32_t h, const char** p, int32_t* n, bool terminated = false) {
    NqMID* m = word_ptr<NqMID>(h);
    if (!m) return false;
    int32_t size = NqMidGetSize(m);
    const char* s = static_cast<const char*>(NqMidGetPtr(m));
    if (!s || size <= 0) return false;
    *p = s;
    *n = int32_t(strnlen(s, size_t(size)));
    return !terminated || *n < size;
}

bool list_has(const char* list, int32_t n, const char* value, int32_t vn) {
    for (int32_t at = 0; at <= n;) {
        const void* semi = memchr(list + at, ';', size_t(n - at));
        int32_t end = semi ? int32_t(static_cast<const char*>(semi) - list) : n;
        if (end - at == vn && memcmp(list + at, value, size_t(vn)) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The variable's entry: by name, or the index-th entry (from 1) of the list.
const char* entry_of(NqMID* list, const char* name, int32_t index) {
    if (index <= 0) return VarsFindName(list, name);
    const char* e = VarsFirst(list);
    for (int32_t i = 1; e && i < index; i++) e = VarsNext(list, e);
    return e && !strcmp(e, name) ? e : nullptr;
}

} // namespace

int32_t VarListContains(uint32_t listMID, uint32_t valueMID) {
    const char *list, *value;
    int32_t n, vn;
    if (!text_of(listMID, &list, &n) || !text_of(valueMID, &value, &vn)) return 0;
    return list_has(list, n, value, vn) ? 1 : 0;
}

int32_t VarValueContains(uint32_t context, uint32_t list, uint32_t nameMID, uint32_t valueMID,
                         int32_t* found, int32_t index) {
    const char *name, *value;
    int32_t n, vn;
    if (!text_of(nameMID, &name, &n, true) || !text_of(valueMID, &value, &vn) || n == 0)
        return 0;
    NqMID* vars = word_ptr<NqMID>(index > 0 ? list : context);
    const char* e = entry_of(vars, name, index);
    if (!e) return 0;
    if (found) *found = 1;
    const char* v = VarsValueOf(e);
    return v && list_has(v, int32_t(strlen(v)), value, vn) ? 1 : 0;
}

NqMID* VarRemove(uint32_t nameMID, NqMID* list, int32_t index) {
    const char* name;
    int32_t n;
    if (!text_of(nameMID, &name, &n, true) || n == 0) return list;
    if (!entry_of(list, name, index)) return list;
    return VarsSetValue(list, name, n, "", 0);
}

void OptionMarkSelected(int32_t pos, uint32_t flagsMID) {
    NqMID* m = word_ptr<NqMID>(flagsMID);
    if (!m || pos < 0 || pos >= NqMidGetSize(m)) return;
    static_cast<char*>(NqMidGetPtr(m))[pos] = 't';
}
