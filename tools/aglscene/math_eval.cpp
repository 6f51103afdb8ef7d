// "FUNCTION ARG..." lines for the engine's arithmetic, evaluated and printed in decimal.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/utils/nq_math.h"
#include "tools/aglscene/scene.h"

namespace {

// Argument kinds: 32-bit signed, 32-bit unsigned, 64-bit signed, 64-bit unsigned.
enum Kind { S32, U32, S64, U64 };

bool parse(const std::string& w, Kind kind, int64_t* out, uint64_t* uout) {
    if (w.empty()) return false;
    errno = 0;
    char* end = nullptr;
    if (kind == U64) {
        if (w[0] == '-') return false;
        unsigned long long v = strtoull(w.c_str(), &end, 10);
        if (errno || *end) return false;
        *uout = v;
        return true;
    }
    long long v = strtoll(w.c_str(), &end, 10);
    if (errno || *end) return false;
    if (kind == S32 && (v < INT32_MIN || v > INT32_MAX)) return false;
    if (kind == U32 && (v < 0 || v > int64_t(UINT32_MAX))) return false;
    *out = v;
    return true;
}

struct Function {
    const char* name;
    std::vector<Kind> args;
};

const Function kFunctions[] = {
    {"fixed_mul", {S32, S32}},     {"fixed_div", {S32, S32}},      {"fract_mul", {S32, S32}},
    {"fract_div", {S32, S32}},     {"muldiv", {S32, S32, S32}},    {"fixed_length", {S32, S32}},
    {"sincos", {S32}},             {"sin", {S32}},                 {"cos", {S32}},
    {"asin", {S32}},               {"acos", {S32}},                {"isqrt", {U32}},
    {"fixed_sqrt", {U32}},         {"fract_sqrt", {U32}},          {"icbrt", {U32}},
    {"fract_cbrt", {S32}},         {"s64_mul", {S32, S32}},        {"s64_mul_s32", {S64, S32}},
    {"s64_div_s32", {S64, S32}},   {"s64_div", {S64, S64}},        {"s64_fixed_div", {S64, S64}},
    {"s64_fract_div", {S64, S64}}, {"s64_sqrt", {U64}},            {"s64_cbrt", {S64}},
};

std::string s64_text(const nq_s64& v) {
    return std::to_string(nq_s64_get(v));
}

} // namespace

bool agl_math_line(const std::string& line, std::string* result, std::string* error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        size_t s = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            i++;
        if (i > s) words.push_back(line.substr(s, i - s));
    }
    if (words.empty()) {
        *error = "no function";
        return false;
    }
    const Function* f = nullptr;
    for (const Function& k : kFunctions)
        if (words[0] == k.name) f = &k;
    if (!f) {
        *error = "unknown function \"" + words[0] + "\"";
        return false;
    }
    if (words.size() - 1 != f->args.size()) {
        *error = "wrong number of arguments for " + words[0];
        return false;
    }
    int64_t a[3] = {0, 0, 0};
    uint64_t u = 0;
    for (size_t k = 0; k < f->args.size(); k++) {
        if (!parse(words[k + 1], f->args[k], &a[k], &u)) {
            *error = "bad argument \"" + words[k + 1] + "\"";
            return false;
        }
    }
    std::string n = f->name;
    int32_t x = int32_t(a[0]), y = int32_t(a[1]);
    nq_s64 p = nq_s64_make(a[0]), q = nq_s64_make(a[1]);
    if (n == "fixed_mul") *result = std::to_string(nq_math_fixed_mul(x, y));
    else if (n == "fixed_div") *result = std::to_string(nq_math_fixed_div(x, y));
    else if (n == "fract_mul") *result = std::to_string(nq_math_fract_mul(x, y));
    else if (n == "fract_div") *result = std::to_string(nq_math_fract_div(x, y));
    else if (n == "muldiv") *result = std::to_string(nq_math_muldiv(x, y, int32_t(a[2])));
    else if (n == "fixed_length") *result = std::to_string(nq_math_fixed_length(x, y));
    else if (n == "sincos") {
        int32_t c = 0;
        int32_t s = nq_math_sincos(x, &c);
        *result = std::to_string(s) + " " + std::to_string(c);
    } else if (n == "sin") *result = std::to_string(nq_math_sin(x));
    else if (n == "cos") *result = std::to_string(nq_math_cos(x));
    else if (n == "asin") *result = std::to_string(nq_math_asin(x));
    else if (n == "acos") *result = std::to_string(nq_math_acos(x));
    else if (n == "isqrt") *result = std::to_string(nq_math_isqrt(uint32_t(a[0])));
    else if (n == "fixed_sqrt") *result = std::to_string(nq_math_fixed_sqrt(uint32_t(a[0])));
    else if (n == "fract_sqrt") *result = std::to_string(nq_math_fract_sqrt(uint32_t(a[0])));
    else if (n == "icbrt") *result = std::to_string(nq_math_icbrt(uint32_t(a[0])));
    else if (n == "fract_cbrt") *result = std::to_string(nq_math_fract_cbrt(x));
    else if (n == "s64_mul") *result = s64_text(*nq_math_s64_mul(&p, x, y));
    else if (n == "s64_mul_s32") *result = s64_text(*nq_math_s64_mul_s32(&p, y));
    else if (n == "s64_div_s32") *result = s64_text(*nq_math_s64_div_s32(&p, y));
    else if (n == "s64_div") *result = s64_text(*nq_math_s64_div(&p, &q));
    else if (n == "s64_fixed_div") *result = std::to_string(nq_math_s64_fixed_div(&p, &q));
    else if (n == "s64_fract_div") *result = std::to_string(nq_math_s64_fract_div(&p, &q));
    else if (n == "s64_sqrt") {
        nq_s64 v = {int32_t(uint32_t(u >> 32)), uint32_t(u)};
        *result = std::to_string(nq_math_s64_sqrt(&v));
    } else if (n == "s64_cbrt") *result = std::to_string(nq_math_s64_cbrt(&p));
    return true;
}
