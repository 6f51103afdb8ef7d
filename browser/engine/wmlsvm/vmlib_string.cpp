// The String library. Positions and lengths count UTF-8 characters; stepping through text
// always advances at least one octet and never reads past the string, whatever its bytes.
#include "browser/engine/wmlsvm/vm_internal.h"
#include "browser/engine/wmlsvm/vmlib.h"

#include <initializer_list>

namespace {

bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A text argument: a string as it is, an integer as its decimal text; anything else none.
struct Text {
    const uint8_t* t = nullptr;
    int32_t n = 0;
    uint8_t* temp = nullptr;
    bool ok = false;
};

int32_t text_arg(WmlsVM* vm, const StackElement& v, Text* out) {
    *out = Text{};
    if (VMType(v) == kVMTypeString) {
        const uint8_t* s = VMStorage(vm, v);
        out->t = VMStringText(s);
        out->n = VMStringLength(s);
        out->ok = true;
    } else if (VMType(v) == kVMTypeInteger) {
        int32_t status = VMToString(vm, v, &out->temp);
        if (status != kVMOk) return status;
        out->t = VMStringText(out->temp);
        out->n = VMStringLength(out->temp);
        out->ok = true;
    }
    return kVMOk;
}

void drop(WmlsVM* vm, Text* t) {
    if (t->temp) VMHeapFree(vm, t->temp);
    t->temp = nullptr;
}

// Octet offset of character index k (clamped to the end).
int32_t char_offset(const uint8_t* t, int32_t n, int32_t k) {
    int32_t at = 0;
    for (int32_t i = 0; i < k && at < n; i++) at += VMCharLength(t + at, n - at);
    return at;
}

// A result string built from up to four pieces.
struct Piece {
    const uint8_t* t;
    int32_t n;
};

int32_t make(WmlsVM* vm, std::initializer_list<Piece> pieces, StackElement* out) {
    int32_t total = 0;
    for (const Piece& p : pieces) total += p.n;
    uint8_t* s = nullptr;
    int32_t status = VMAllocString(vm, total, &s);
    if (status != kVMOk) return status;
    uint8_t* w = s + VMStringHeaderSize(s);
    for (const Piece& p : pieces) {
        if (p.n) std::memcpy(w, p.t, size_t(p.n));
        w += p.n;
    }
    *out = VMOwnedString(vm, s);
    return kVMOk;
}

// Runs f(texts, out) over n text arguments (array order: first argument first); a missing text
// gives invalid.
template <int N, typename F>
int32_t with_texts(WmlsVM* vm, F f) {
    StackElement a[N];
    int32_t status = VMStackGetArgs(vm, a, N);
    if (status != kVMOk) return status;
    Text t[N];
    StackElement r = VMMakeInvalid();
    bool all = true;
    for (int i = 0; i < N && status == kVMOk; i++) {
        status = text_arg(vm, a[N - 1 - i], &t[i]);
        all = all && t[i].ok;
    }
    if (status == kVMOk && all) status = f(t, a, &r);
    for (int i = 0; i < N; i++) drop(vm, &t[i]);
    if (status != kVMOk) return status;
    return VMLibResult(vm, a, r, N);
}

bool index_arg(const StackElement& v, int32_t* out) {
    if (VMType(v) != kVMTypeInteger) return false;
    *out = int32_t(v.value);
    return true;
}

int32_t str_length(WmlsVM* vm) {
    return with_texts<1>(vm, [&](Text* t, StackElement*, StackElement* r) {
        *r = VMMakeInteger(VMCharCount(t[0].t, t[0].n));
        return kVMOk;
    });
}

int32_t str_is_empty(WmlsVM* vm) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 1);
    if (s != kVMOk) return s;
    StackElement r = VMType(a[0]) == kVMTypeString
                         ? VMMakeBoolean(VMStringLength(VMStorage(vm, a[0])) == 0)
                         : VMMakeInvalid();
    return VMLibResult(vm, a, r, 1);
}

int32_t str_char_at(WmlsVM* vm) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    Text t;
    int32_t k;
    StackElement r = VMMakeInvalid();
    if ((s = text_arg(vm, a[1], &t)) != kVMOk) return s;
    if (t.ok && index_arg(a[0], &k)) {
        if (k < 0 || k >= VMCharCount(t.t, t.n)) {
            VMMakeEmptyString(vm, &r);
        } else {
            int32_t at = char_offset(t.t, t.n, k);
            s = make(vm, {{t.t + at, VMCharLength(t.t + at, t.n - at)}}, &r);
        }
    }
    drop(vm, &t);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, r, 2);
}

int32_t str_sub_string(WmlsVM* vm) {
    StackElement a[3];
    int32_t s = VMStackGetArgs(vm, a, 3);
    if (s != kVMOk) return s;
    Text t;
    int32_t start, len;
    StackElement r = VMMakeInvalid();
    if ((s = text_arg(vm, a[2], &t)) != kVMOk) return s;
    if (t.ok && index_arg(a[1], &start) && index_arg(a[0], &len)) {
        if (start < 0) start = 0;
        int32_t count = VMCharCount(t.t, t.n);
        if (len < 0 || start >= count) {
            VMMakeEmptyString(vm, &r);
        } else {
            int32_t from = char_offset(t.t, t.n, start);
            int32_t to = from + char_offset(t.t + from, t.n - from, len);
            s = make(vm, {{t.t + from, to - from}}, &r);
        }
    }
    drop(vm, &t);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, r, 3);
}

// Octet offset of the first occurrence of sub in t at or after from, -1 when none.
int32_t find_octets(const Text& t, const Text& sub, int32_t from) {
    for (int32_t at = from; at + sub.n <= t.n; at += VMCharLength(t.t + at, t.n - at))
        if (std::memcmp(t.t + at, sub.t, size_t(sub.n)) == 0) return at;
    return -1;
}

int32_t str_find(WmlsVM* vm) {
    return with_texts<2>(vm, [&](Text* t, StackElement*, StackElement* r) {
        if (t[1].n == 0) return kVMOk;
        int32_t at = t[1].n > t[0].n ? -1 : find_octets(t[0], t[1], 0);
        *r = VMMakeInteger(at < 0 ? -1 : VMCharCount(t[0].t, at));
        return kVMOk;
    });
}

int32_t str_replace(WmlsVM* vm) {
    return with_texts<3>(vm, [&](Text* t, StackElement*, StackElement* r) {
        if (t[1].n == 0) return kVMOk;
        int32_t total = 0, at = 0;
        for (int32_t hit; (hit = find_octets(t[0], t[1], at)) >= 0; at = hit + t[1].n)
            total += hit - at + t[2].n;
        total += t[0].n - at;
        uint8_t* s = nullptr;
        int32_t status = VMAllocString(vm, total, &s);
        if (status != kVMOk) return status;
        uint8_t* w = s + VMStringHeaderSize(s);
        at = 0;
        for (int32_t hit; (hit = find_octets(t[0], t[1], at)) >= 0; at = hit + t[1].n) {
            std::memcpy(w, t[0].t + at, size_t(hit - at));
            w += hit - at;
            if (t[2].n) std::memcpy(w, t[2].t, size_t(t[2].n));
            w += t[2].n;
        }
        if (t[0].n > at) std::memcpy(w, t[0].t + at, size_t(t[0].n - at));
        *r = VMOwnedString(vm, s);
        return kVMOk;
    });
}

// The element ranges of t split at the separator character sep (sepn octets).
struct Elements {
    const Text* t;
    const uint8_t* sep;
    int32_t sepn;
    int32_t count() const {
        int32_t k = 1;
        for (int32_t at = 0; at < t->n;) {
            if (at + sepn <= t->n && std::memcmp(t->t + at, sep, size_t(sepn)) == 0) {
                k++;
                at += sepn;
            } else {
                at += VMCharLength(t->t + at, t->n - at);
            }
        }
        return k;
    }
    // Octet range [from, to) of element k (k < count()).
    void range(int32_t k, int32_t* from, int32_t* to) const {
        int32_t e = 0, at = 0, start = 0;
        while (at < t->n) {
            if (at + sepn <= t->n && std::memcmp(t->t + at, sep, size_t(sepn)) == 0) {
                if (e == k) break;
                e++;
                at += sepn;
                start = at;
            } else {
                at += VMCharLength(t->t + at, t->n - at);
            }
        }
        *from = start;
        *to = at < t->n ? at : t->n;
    }
};

int32_t str_elements(WmlsVM* vm) {
    return with_texts<2>(vm, [&](Text* t, StackElement*, StackElement* r) {
        if (t[0].n == 0) {
            *r = VMMakeInteger(1);
        } else if (t[1].n > 0) {
            Elements el{&t[0], t[1].t, VMCharLength(t[1].t, t[1].n)};
            *r = VMMakeInteger(el.count());
        }
        return kVMOk;
    });
}

// elementAt (0), removeAt (1), replaceAt (2), insertAt (3).
int32_t element_op(WmlsVM* vm, int32_t mode) {
    int32_t n = mode < 2 ? 3 : 4;
    StackElement a[4];
    int32_t s = VMStackGetArgs(vm, a, n);
    if (s != kVMOk) return s;
    // array order is last argument first
    const StackElement& vsep = a[0];
    const StackElement& vindex = a[1];
    const StackElement& vstr = a[n - 1];
    Text str, elem, sep;
    StackElement r = VMMakeInvalid();
    if ((s = text_arg(vm, vstr, &str)) == kVMOk && mode >= 2) s = text_arg(vm, a[2], &elem);
    bool ok = s == kVMOk && str.ok && (mode < 2 || elem.ok) && VMType(vsep) == kVMTypeString;
    if (ok) {
        text_arg(vm, vsep, &sep);
        ok = sep.n > 0;
    }
    if (ok) {
        StackElement iv;
        VMToInteger(vm, vindex, &iv);
        int32_t index = VMType(iv) == kVMTypeInteger ? int16_t(uint16_t(iv.value)) : 0;
        if (index < 0) index = 0;
        int32_t sepn = VMCharLength(sep.t, sep.n);
        Elements el{&str, sep.t, sepn};
        int32_t count = el.count();
        bool past = index >= count;
        if (past) index = count - 1;
        int32_t from, to;
        el.range(index, &from, &to);
        const uint8_t* t = str.t;
        if (str.n == 0) {
            if (mode < 2) VMMakeEmptyString(vm, &r);
            else s = make(vm, {{elem.t, elem.n}}, &r);
        } else if (mode == 0) {
            s = make(vm, {{t + from, to - from}}, &r);
        } else if (mode == 1) {
            if (count == 1) VMMakeEmptyString(vm, &r);
            else if (index < count - 1) s = make(vm, {{t, from}, {t + to + sepn, str.n - to - sepn}}, &r);
            else s = make(vm, {{t, from - sepn}}, &r);
        } else if (mode == 2) {
            s = make(vm, {{t, from}, {elem.t, elem.n}, {t + to, str.n - to}}, &r);
        } else if (past) {
            s = make(vm, {{t, str.n}, {sep.t, sepn}, {elem.t, elem.n}}, &r);
        } else {
            s = make(vm, {{t, from}, {elem.t, elem.n}, {sep.t, sepn}, {t + from, str.n - from}}, &r);
        }
    }
    drop(vm, &str);
    drop(vm, &elem);
    drop(vm, &sep);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, r, n);
}

int32_t str_element_at(WmlsVM* vm) {
    return element_op(vm, 0);
}
int32_t str_remove_at(WmlsVM* vm) {
    return element_op(vm, 1);
}
int32_t str_replace_at(WmlsVM* vm) {
    return element_op(vm, 2);
}
int32_t str_insert_at(WmlsVM* vm) {
    return element_op(vm, 3);
}

int32_t str_squeeze(WmlsVM* vm) {
    return with_texts<1>(vm, [&](Text* t, StackElement*, StackElement* r) {
        auto kept = [&](int32_t i) { return !(is_space(t[0].t[i]) && i > 0 && is_space(t[0].t[i - 1])); };
        int32_t n = 0;
        for (int32_t i = 0; i < t[0].n; i++) n += kept(i);
        uint8_t* s = nullptr;
        int32_t status = VMAllocString(vm, n, &s);
        if (status != kVMOk) return status;
        uint8_t* w = s + VMStringHeaderSize(s);
        for (int32_t i = 0; i < t[0].n; i++)
            if (kept(i)) *w++ = t[0].t[i];
        *r = VMOwnedString(vm, s);
        return kVMOk;
    });
}

int32_t str_trim(WmlsVM* vm) {
    return with_texts<1>(vm, [&](Text* t, StackElement*, StackElement* r) {
        int32_t from = 0, to = t[0].n;
        while (from < to && is_space(t[0].t[from])) from++;
        while (to > from && is_space(t[0].t[to - 1])) to--;
        return make(vm, {{t[0].t + from, to - from}}, r);
    });
}

int32_t str_compare(WmlsVM* vm) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    StackElement r = VMMakeInvalid();
    if (VMType(a[0]) != kVMTypeInvalid && VMType(a[1]) != kVMTypeInvalid) {
        uint8_t *x = nullptr, *y = nullptr;
        s = VMToString(vm, a[1], &x);
        if (s == kVMOk) s = VMToString(vm, a[0], &y);
        if (s == kVMOk) r = VMMakeInteger(VMStringCompare(vm, x, y));
        if (x) VMHeapFree(vm, x);
        if (y) VMHeapFree(vm, y);
        if (s != kVMOk) return s;
    }
    return VMLibResult(vm, a, r, 2);
}

int32_t str_to_string(WmlsVM* vm) {
    StackElement a[1];
    int32_t s = VMStackGetArgs(vm, a, 1);
    if (s != kVMOk) return s;
    uint8_t* out = nullptr;
    s = VMType(a[0]) == kVMTypeInvalid ? VMNewCString(vm, "invalid", &out) : VMToString(vm, a[0], &out);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, VMOwnedString(vm, out), 1);
}

bool digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

int32_t str_format(WmlsVM* vm) {
    StackElement a[2];
    int32_t s = VMStackGetArgs(vm, a, 2);
    if (s != kVMOk) return s;
    if (VMType(a[1]) != kVMTypeString) return VMLibResult(vm, a, VMMakeInvalid(), 2);
    const uint8_t* fs = VMStorage(vm, a[1]);
    const uint8_t* f = VMStringText(fs);
    int32_t n = VMStringLength(fs);
    // The first specifier [spec, specEnd] and its parts.
    int32_t spec = -1, specEnd = -1, width = 0, precision = -1;
    uint8_t type = 0;
    for (int32_t i = 0; i < n && spec < 0; i++) {
        if (f[i] != '%') continue;
        if (i + 1 < n && f[i + 1] == '%') {
            i++;
            continue;
        }
        int32_t j = i + 1;
        int32_t w = 0, p = -1;
        while (j < n && digit(f[j])) w = w < 10000 ? w * 10 + (f[j++] - '0') : (j++, w);
        if (j < n && f[j] == '.') {
            j++;
            p = 0;
            while (j < n && digit(f[j])) p = p < 10000 ? p * 10 + (f[j++] - '0') : (j++, p);
        }
        if (j >= n) break; // no type letter: plain text
        if (f[j] != 'd' && f[j] != 'f' && f[j] != 's') return kVMErrFormat;
        spec = i;
        specEnd = j;
        width = w;
        precision = p;
        type = f[j];
    }
    uint8_t* piece = nullptr; // the replacement text
    if (spec >= 0) {
        if (type == 'f') return VMLibResult(vm, a, VMMakeInvalid(), 2);
        if (VMType(a[0]) == kVMTypeInvalid) return kVMErrUnformattable;
        if (type == 'd') {
            StackElement v;
            VMToInteger(vm, a[0], &v);
            if (VMType(v) != kVMTypeInteger) return kVMErrUnformattable;
            s = VMFormatInteger(vm, int32_t(v.value), width, precision < 0 ? 1 : precision, &piece);
        } else {
            uint8_t* text = nullptr;
            s = VMToString(vm, a[0], &text);
            if (s != kVMOk) return s;
            const uint8_t* t = VMStringText(text);
            int32_t tn = VMStringLength(text);
            int32_t chars = VMCharCount(t, tn);
            if (precision > 0 && precision < chars) {
                tn = char_offset(t, tn, precision);
                chars = precision;
            }
            int32_t spaces = width > chars && !(precision >= 0 && precision < width) ? width - chars : 0;
            s = VMAllocString(vm, spaces + tn, &piece);
            if (s == kVMOk) {
                uint8_t* w = piece + VMStringHeaderSize(piece);
                std::memset(w, ' ', size_t(spaces));
                std::memcpy(w + spaces, t, size_t(tn));
            }
            VMHeapFree(vm, text);
        }
        if (s != kVMOk) return s;
    }
    // Two passes: measure, then write.
    uint8_t* out = nullptr;
    int32_t total = 0;
    for (int pass = 0; pass < 2; pass++) {
        uint8_t* w = out ? out + VMStringHeaderSize(out) : nullptr;
        int32_t k = 0;
        auto put = [&](const uint8_t* p, int32_t len) {
            if (w) std::memcpy(w + k, p, size_t(len));
            k += len;
        };
        for (int32_t i = 0; i < n;) {
            if (i == spec) {
                put(VMStringText(piece), VMStringLength(piece));
                i = specEnd + 1;
            } else if (f[i] == '%' && i + 1 < n && f[i + 1] == '%') {
                put(f + i, 1);
                i += 2;
            } else if (f[i] == '%' && i > spec && spec >= 0) {
                int32_t j = i + 1;
                while (j < n && (digit(f[j]) || f[j] == '.')) j++;
                if (j < n && (f[j] == 'd' || f[j] == 'f' || f[j] == 's')) i = j + 1;
                else put(f + i++, 1);
            } else {
                put(f + i++, 1);
            }
        }
        total = k;
        if (pass == 0 && (s = VMAllocString(vm, total, &out)) != kVMOk) break;
    }
    if (piece) VMHeapFree(vm, piece);
    if (s != kVMOk) return s;
    return VMLibResult(vm, a, VMOwnedString(vm, out), 2);
}

const VMLibFunction kString[] = {
    {str_length, 1, "length"},        {str_is_empty, 1, "isEmpty"},
    {str_char_at, 2, "charAt"},       {str_sub_string, 3, "subString"},
    {str_find, 2, "find"},            {str_replace, 3, "replace"},
    {str_elements, 2, "elements"},    {str_element_at, 3, "elementAt"},
    {str_remove_at, 3, "removeAt"},   {str_replace_at, 4, "replaceAt"},
    {str_insert_at, 4, "insertAt"},   {str_squeeze, 1, "squeeze"},
    {str_trim, 1, "trim"},            {str_compare, 2, "compare"},
    {str_to_string, 1, "toString"},   {str_format, 2, "format"},
};

} // namespace

const VMLibrary kVMStringLibrary = {2, "String", kString, uint16_t(sizeof kString / sizeof kString[0])};
