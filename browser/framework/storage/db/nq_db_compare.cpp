// The standard compare functions of the record databases.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/storage/db/nq_db.h"

namespace {

int32_t sign(int32_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

int32_t counted(const void* a, int32_t la, const void* b, int32_t lb, bool fold) {
    NQ_ASSERT_MSG(a || la == 0, "s1 || len1 == 0");
    NQ_ASSERT_MSG(b || lb == 0, "s2 || len2 == 0");
    if (la <= 0 || lb <= 0 || !a || !b) return (la > 0 ? la : 0) - (lb > 0 ? lb : 0);
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    int32_t n = la < lb ? la : lb;
    for (int32_t i = 0; i < n; i++) {
        char p = fold ? lower(x[i]) : x[i], q = fold ? lower(y[i]) : y[i];
        if (p != q) return sign(int32_t(uint8_t(p)) - int32_t(uint8_t(q)));
        if (!p) return 0;
    }
    if (la > n && x[n]) return 1;
    if (lb > n && y[n]) return -1;
    return 0;
}

int32_t terminated(const void* a, int32_t la, const void* b, int32_t lb, bool fold) {
    if (!a || !b) {
        NqAssertFailed("Invalid arguments to comparison function", __FILE__, __LINE__);
        return 0;
    }
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    int32_t n = la <= 0 ? lb : lb <= 0 ? la : (la < lb ? la : lb);
    for (int32_t i = 0; n <= 0 || i < n; i++) {
        char p = fold ? lower(x[i]) : x[i], q = fold ? lower(y[i]) : y[i];
        if (p != q) return sign(int32_t(uint8_t(p)) - int32_t(uint8_t(q)));
        if (!p) return 0;
    }
    return 0;
}

int32_t cmp0(const void* a, int32_t la, const void* b, int32_t lb) {
    return counted(a, la, b, lb, false);
}
int32_t cmp1(const void* a, int32_t la, const void* b, int32_t lb) {
    return counted(a, la, b, lb, true);
}
int32_t cmp2(const void* a, int32_t la, const void* b, int32_t lb) {
    return terminated(a, la, b, lb, false);
}
int32_t cmp3(const void* a, int32_t la, const void* b, int32_t lb) {
    return terminated(a, la, b, lb, true);
}

} // namespace

const NqDBCompare kNqDBStandardCompares[4] = {
    {0x4E514300, cmp0}, {0x4E514301, cmp1}, {0x4E514302, cmp2}, {0x4E514303, cmp3}};
