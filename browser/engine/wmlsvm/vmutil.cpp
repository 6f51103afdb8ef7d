// Value conversions, the operators and the parser of call-argument literals. There is no
// floating point: every rule that meets a float gives invalid.
#include "browser/engine/wmlsvm/vm_internal.h"

namespace {

bool is_space(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

bool either(const StackElement& l, const StackElement& r, uint8_t type) {
    return VMType(l) == type || VMType(r) == type;
}

bool integers(const StackElement& l, const StackElement& r) {
    return VMType(l) == kVMTypeInteger && VMType(r) == kVMTypeInteger;
}

int32_t iv(const StackElement& e) {
    return int32_t(e.value);
}

StackElement checked(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) return VMMakeInvalid();
    return VMMakeInteger(int32_t(v));
}

// The integers of both operands through VMToInteger, false when either is invalid.
bool both_integers(WmlsVM* vm, const StackElement& l, const StackElement& r, int32_t* a, int32_t* b) {
    StackElement x, y;
    VMToInteger(vm, l, &x);
    VMToInteger(vm, r, &y);
    if (VMType(x) != kVMTypeInteger || VMType(y) != kVMTypeInteger) return false;
    *a = iv(x);
    *b = iv(y);
    return true;
}

} // namespace

bool VMAddOverflows(int32_t a, int32_t b) {
    return (b > 0 && a > INT32_MAX - b) || (b < 0 && a < INT32_MIN - b);
}

int32_t VMIsIntegerLiteral(const char* text, int32_t length) {
    if (!text) return 0;
    if (length < 0) length = int32_t(std::strlen(text));
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    int32_t i = 0;
    while (i < length && is_space(t[i])) i++;
    if (i < length && (t[i] == '+' || t[i] == '-')) i++;
    int32_t digits = i;
    while (i < length && is_digit(t[i])) i++;
    if (i == digits) return 0;
    while (i < length && is_space(t[i])) i++;
    return i;
}

bool VMParseInteger(const uint8_t* text, int32_t length, int32_t* out) {
    int32_t i = 0;
    bool negative = false;
    while (i < length && text[i] < '0') negative |= text[i++] == '-';
    int64_t v = 0;
    for (; i < length && is_digit(text[i]); i++) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

int32_t VMIsIntegerString(WmlsVM* vm, const StackElement& value) {
    const uint8_t* s = VMStorage(vm, value);
    if (!s) return 0;
    return VMIsIntegerLiteral(reinterpret_cast<const char*>(VMStringText(s)), VMStringLength(s));
}

int32_t VMFloatLiteralLength(const char* text, int32_t length) {
    if (!text) return 0;
    if (length < 0) length = int32_t(std::strlen(text));
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    int32_t i = 0;
    while (i < length && is_space(t[i])) i++;
    if (i < length && (t[i] == '+' || t[i] == '-')) i++;
    int32_t digits = 0;
    while (i < length && is_digit(t[i])) i++, digits++;
    if (i < length && t[i] == '.') {
        i++;
        while (i < length && is_digit(t[i])) i++, digits++;
    }
    if (digits == 0) return 0;
    // An exponent counts only with at least one digit after its sign.
    if (i < length && (t[i] == 'e' || t[i] == 'E')) {
        int32_t e = i + 1;
        if (e < length && (t[e] == '+' || t[e] == '-')) e++;
        if (e < length && is_digit(t[e])) {
            while (e < length && is_digit(t[e])) e++;
            i = e;
        }
    }
    while (i < length && is_space(t[i])) i++;
    return i;
}

int32_t VMIsFloatString(WmlsVM* vm, const StackElement& value) {
    const uint8_t* s = VMStorage(vm, value);
    if (!s) return 0;
    return VMFloatLiteralLength(reinterpret_cast<const char*>(VMStringText(s)), VMStringLength(s));
}

int32_t VMToBool(WmlsVM* vm, const StackElement& value) {
    switch (VMType(value)) {
    case kVMTypeInteger:
    case kVMTypeBoolean: return value.value != 0;
    case kVMTypeString: return VMStringLength(VMStorage(vm, value)) != 0;
    default: return 0;
    }
}

int32_t VMToInteger(WmlsVM* vm, const StackElement& value, StackElement* out) {
    *out = VMMakeInvalid();
    switch (VMType(value)) {
    case kVMTypeInteger:
    case kVMTypeBoolean: *out = VMMakeInteger(iv(value)); break;
    case kVMTypeString: {
        const uint8_t* s = VMStorage(vm, value);
        int32_t n;
        if (VMIsIntegerString(vm, value) && VMParseInteger(VMStringText(s), VMStringLength(s), &n))
            *out = VMMakeInteger(n);
        break;
    }
    default: break;
    }
    return kVMOk;
}

int32_t VMToNumberOperand(WmlsVM* vm, StackElement* value) {
    if (VMType(*value) == kVMTypeBoolean) {
        *value = VMMakeInteger(iv(*value));
    } else if (VMType(*value) == kVMTypeString) {
        const uint8_t* s = VMStorage(vm, *value);
        int32_t len = VMStringLength(s);
        const char* t = reinterpret_cast<const char*>(VMStringText(s));
        if (len > 0 && VMIsIntegerLiteral(t, len) == len) {
            int32_t n;
            *value = VMParseInteger(VMStringText(s), len, &n) ? VMMakeInteger(n) : VMMakeInvalid();
        }
    }
    return kVMOk;
}

int32_t VMFormatInteger(WmlsVM* vm, int32_t value, int32_t width, int32_t minDigits, uint8_t** out) {
    char digits[16];
    int32_t n = 0;
    bool negative = value < 0;
    if (value == INT32_MIN) {
        std::memcpy(digits, "-2147483648", 11);
        n = 11;
        negative = false;
    } else if (value == 0) {
        if (minDigits > 0) digits[n++] = '0';
    } else {
        uint32_t m = negative ? uint32_t(-value) : uint32_t(value);
        char rev[12];
        int32_t k = 0;
        while (m) {
            rev[k++] = char('0' + m % 10);
            m /= 10;
        }
        while (k) digits[n++] = rev[--k];
    }
    if (width > 0x7FFF) width = 0x7FFF;
    if (minDigits > 0x7FFF) minDigits = 0x7FFF;
    int32_t zeros = minDigits > n ? minDigits - n : 0;
    int32_t body = (negative ? 1 : 0) + zeros + n;
    int32_t spaces = width > body ? width - body : 0;
    uint8_t* s = nullptr;
    int32_t status = VMAllocString(vm, spaces + body, &s);
    if (status != kVMOk) return status;
    uint8_t* t = s + VMStringHeaderSize(s);
    std::memset(t, ' ', size_t(spaces));
    t += spaces;
    if (negative) *t++ = '-';
    std::memset(t, '0', size_t(zeros));
    t += zeros;
    std::memcpy(t, digits, size_t(n));
    *out = s;
    return kVMOk;
}

int32_t VMToString(WmlsVM* vm, const StackElement& value, uint8_t** out) {
    switch (VMType(value)) {
    case kVMTypeInteger: return VMFormatInteger(vm, iv(value), 0, 1, out);
    case kVMTypeString: {
        const uint8_t* s = VMStorage(vm, value);
        return VMNewString(vm, VMStringText(s), VMStringLength(s), out);
    }
    case kVMTypeBoolean: return VMNewCString(vm, value.value ? "true" : "false", out);
    default: return VMAllocString(vm, 0, out);
    }
}

int32_t VMCompare(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (either(l, r, kVMTypeInvalid)) return kVMOk;
    if (either(l, r, kVMTypeString)) {
        uint8_t *a = nullptr, *b = nullptr;
        int32_t status = VMToString(vm, l, &a);
        if (status == kVMOk) status = VMToString(vm, r, &b);
        if (status == kVMOk) *out = VMMakeInteger(VMStringCompare(vm, a, b));
        if (a) VMHeapFree(vm, a);
        if (b) VMHeapFree(vm, b);
        return status;
    }
    if (either(l, r, kVMTypeFloat)) return kVMOk;
    int32_t a, b;
    if (both_integers(vm, l, r, &a, &b)) *out = VMMakeInteger(a == b ? 0 : a > b ? 1 : -1);
    return kVMOk;
}

int32_t VMOpAdd(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (either(l, r, kVMTypeInvalid)) return kVMOk;
    if (either(l, r, kVMTypeString)) {
        // Strings are used as they are; only the other operand is made a text.
        uint8_t *a = nullptr, *b = nullptr, *c = nullptr;
        int32_t status = VMType(l) == kVMTypeString ? kVMOk : VMToString(vm, l, &a);
        if (status == kVMOk && VMType(r) != kVMTypeString) status = VMToString(vm, r, &b);
        if (status == kVMOk)
            status = VMConcat(vm, a ? a : VMStorage(vm, l), b ? b : VMStorage(vm, r), &c);
        if (a) VMHeapFree(vm, a);
        if (b) VMHeapFree(vm, b);
        if (status != kVMOk) {
            out->value = uint32_t(status);
            return status;
        }
        *out = VMOwnedString(vm, c);
        return kVMOk;
    }
    if (either(l, r, kVMTypeFloat)) return kVMOk;
    int32_t a, b;
    if (both_integers(vm, l, r, &a, &b)) *out = checked(int64_t(a) + b);
    return kVMOk;
}

int32_t VMOpSub(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (either(l, r, kVMTypeInvalid) || either(l, r, kVMTypeString) || either(l, r, kVMTypeFloat))
        return kVMOk;
    int32_t a, b;
    if (both_integers(vm, l, r, &a, &b)) *out = checked(int64_t(a) - b);
    return kVMOk;
}

int32_t VMOpMul(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (either(l, r, kVMTypeInvalid) || either(l, r, kVMTypeString) || either(l, r, kVMTypeFloat))
        return kVMOk;
    int32_t a, b;
    if (both_integers(vm, l, r, &a, &b)) *out = checked(int64_t(a) * b);
    return kVMOk;
}

int32_t VMOpDiv(WmlsVM*, const StackElement&, const StackElement&, StackElement* out) {
    *out = VMMakeInvalid();
    return kVMOk;
}

// The quotient of INT32_MIN by -1 does not fit 32 bits: invalid, as is its remainder (the
// host would trap on both).
int32_t VMOpIntDiv(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (integers(l, r) && iv(r) != 0 && !(iv(l) == INT32_MIN && iv(r) == -1))
        *out = VMMakeInteger(iv(l) / iv(r));
    return kVMOk;
}

int32_t VMOpRem(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = VMMakeInvalid();
    if (integers(l, r) && iv(r) != 0 && !(iv(l) == INT32_MIN && iv(r) == -1))
        *out = VMMakeInteger(iv(l) % iv(r));
    return kVMOk;
}

int32_t VMOpBitAnd(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = integers(l, r) ? VMMakeInteger(iv(l) & iv(r)) : VMMakeInvalid();
    return kVMOk;
}

int32_t VMOpBitOr(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = integers(l, r) ? VMMakeInteger(iv(l) | iv(r)) : VMMakeInvalid();
    return kVMOk;
}

int32_t VMOpBitXor(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    *out = integers(l, r) ? VMMakeInteger(iv(l) ^ iv(r)) : VMMakeInvalid();
    return kVMOk;
}

int32_t VMOpShiftLeft(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    uint32_t n = r.value & 0xFF;
    *out = integers(l, r) ? VMMakeInteger(n >= 32 ? 0 : int32_t(l.value << n)) : VMMakeInvalid();
    return kVMOk;
}

int32_t VMOpShiftRightSigned(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    uint32_t n = r.value & 0xFF;
    *out = integers(l, r) ? VMMakeInteger(iv(l) >> (n >= 32 ? 31 : n)) : VMMakeInvalid();
    return kVMOk;
}

int32_t VMOpShiftRightZero(WmlsVM*, const StackElement& l, const StackElement& r, StackElement* out) {
    uint32_t n = r.value & 0xFF;
    *out = integers(l, r) ? VMMakeInteger(n >= 32 ? 0 : int32_t(l.value >> n)) : VMMakeInvalid();
    return kVMOk;
}

namespace {

template <typename Test>
int32_t compare_op(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out, Test test) {
    StackElement c;
    int32_t status = VMCompare(vm, l, r, &c);
    *out = VMType(c) == kVMTypeInvalid ? VMMakeInvalid() : VMMakeBoolean(test(iv(c)));
    return status;
}

} // namespace

int32_t VMOpEq(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c == 0; });
}
int32_t VMOpNe(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c != 0; });
}
int32_t VMOpLt(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c < 0; });
}
int32_t VMOpLe(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c <= 0; });
}
int32_t VMOpGt(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c > 0; });
}
int32_t VMOpGe(WmlsVM* vm, const StackElement& l, const StackElement& r, StackElement* out) {
    return compare_op(vm, l, r, out, [](int32_t c) { return c >= 0; });
}

int32_t VMOpNot(WmlsVM* vm, const StackElement& v, StackElement* out) {
    *out = VMType(v) == kVMTypeInvalid ? VMMakeInvalid() : VMMakeBoolean(!VMToBool(vm, v));
    return kVMOk;
}

int32_t VMOpBitNot(WmlsVM*, const StackElement& v, StackElement* out) {
    *out = VMType(v) == kVMTypeInteger ? VMMakeInteger(~iv(v)) : VMMakeInvalid();
    return kVMOk;
}

namespace {

int32_t hex(uint8_t c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits at t[i] (one at the end of the text); -1 when there is none.
int32_t hex_pair(const uint8_t* t, int32_t length, int32_t* i) {
    if (*i >= length || hex(t[*i]) < 0) return -1;
    int32_t v = hex(t[(*i)++]);
    if (*i < length && hex(t[*i]) >= 0) v = v * 16 + hex(t[(*i)++]);
    return v;
}

// The text between the quotes, escapes resolved, into out (at most length octets).
int32_t unescape(const uint8_t* t, int32_t length, uint8_t quote, uint8_t* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < length;) {
        uint8_t c = t[i++];
        if (c == quote) break;
        if (c != '\\' || i >= length) {
            out[n++] = c;
            continue;
        }
        uint8_t e = t[i];
        const char* simple = "'\"\\/bfnrt";
        const char* values = "'\"\\/\b\f\n\r\t";
        const char* hit = std::strchr(simple, e);
        if (e && hit) {
            out[n++] = uint8_t(values[hit - simple]);
            i++;
        } else if ((e == 'x' || e == 'X') && i + 1 < length && hex(t[i + 1]) >= 0) {
            i++;
            out[n++] = uint8_t(hex_pair(t, length, &i));
        } else if (e == 'u' && i + 1 < length && hex(t[i + 1]) >= 0) {
            i++;
            int32_t hi = hex_pair(t, length, &i);
            int32_t lo = hex_pair(t, length, &i);
            int32_t code = hi * 256 + (lo < 0 ? 0 : lo);
            out[n++] = code > 0x80 ? uint8_t('?') : uint8_t(code);
        } else if (e >= '0' && e <= '7') {
            int32_t max = e <= '3' ? 3 : 2, v = 0;
            for (int32_t k = 0; k < max && i < length && t[i] >= '0' && t[i] <= '7'; k++)
                v = v * 8 + (t[i++] - '0');
            out[n++] = uint8_t(v);
        } else {
            out[n++] = '\\';
        }
    }
    return n;
}

} // namespace

int32_t VMParseLiteral(WmlsVM* vm, const char* text, StackElement* out) {
    if (!text || !*text) return kVMErrLiteral;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    int32_t length = int32_t(std::strlen(text));
    if (t[0] == '\'' || t[0] == '"') {
        if (length < 2 || t[length - 1] != t[0]) return kVMErrLiteral;
        uint8_t* s = nullptr;
        int32_t status = VMAllocString(vm, length, &s);
        if (status != kVMOk) return status;
        uint8_t* body = s + VMStringHeaderSize(s);
        int32_t n = unescape(t + 1, length - 2, t[0], body);
        // Rewrite the header for the real length (never longer than the room taken).
        uint8_t* final = nullptr;
        status = VMNewString(vm, body, n, &final);
        VMHeapFree(vm, s);
        if (status != kVMOk) return status;
        *out = VMOwnedString(vm, final);
        return kVMOk;
    }
    if (VMIsIntegerLiteral(text, length)) {
        int32_t v;
        *out = VMParseInteger(t, length, &v) ? VMMakeInteger(v) : VMMakeInvalid();
        return kVMOk;
    }
    if (std::strcmp(text, "invalid") == 0) *out = VMMakeInvalid();
    else if (std::strcmp(text, "true") == 0) *out = VMMakeBoolean(true);
    else if (std::strcmp(text, "false") == 0) *out = VMMakeBoolean(false);
    else return kVMErrLiteral;
    return kVMOk;
}
