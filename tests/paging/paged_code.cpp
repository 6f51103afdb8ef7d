#include "tests/paging/paged_code.h"

#define PAGED_FN(i)                                                                                \
    __attribute__((section(".ip_text"), aligned(4096), noinline, used)) u32 paged_fn_##i(u32 x) {  \
        return expected_paged(i, x);                                                               \
    }

PAGED_FN(0)
PAGED_FN(1)
PAGED_FN(2)
PAGED_FN(3) PAGED_FN(4) PAGED_FN(5) PAGED_FN(6) PAGED_FN(7) PAGED_FN(8) PAGED_FN(9) PAGED_FN(10)
    PAGED_FN(11) PAGED_FN(12) PAGED_FN(13) PAGED_FN(14) PAGED_FN(15) PAGED_FN(16) PAGED_FN(17)
        PAGED_FN(18) PAGED_FN(19) PAGED_FN(20) PAGED_FN(21) PAGED_FN(22) PAGED_FN(23)

            namespace {

    struct Table {
        u32 v[kPagedTableWords];
        constexpr Table() : v() {
            for (u32 i = 0; i < kPagedTableWords; i++)
                v[i] = expected_table_word(i);
        }
    };

    __attribute__((section(".ip_rodata"), used)) const Table paged_table = Table();

    u32 (*const volatile functions[kPagedFunctions])(u32) = {
        paged_fn_0,  paged_fn_1,  paged_fn_2,  paged_fn_3,  paged_fn_4,  paged_fn_5,
        paged_fn_6,  paged_fn_7,  paged_fn_8,  paged_fn_9,  paged_fn_10, paged_fn_11,
        paged_fn_12, paged_fn_13, paged_fn_14, paged_fn_15, paged_fn_16, paged_fn_17,
        paged_fn_18, paged_fn_19, paged_fn_20, paged_fn_21, paged_fn_22, paged_fn_23};

} // namespace

u32 call_paged(u32 i, u32 x) {
    return functions[i](x);
}

u32 paged_table_word(u32 i) {
    const volatile u32* t = paged_table.v;
    return t[i];
}
