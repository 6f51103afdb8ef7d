// The alert policy map over arbitrary documents: the input's first byte picks the activity
// priority, the alert type and level and whether it was handled; the rest is the map, evaluated
// once as it is and once behind the shipped map's header. Nothing reads past the document; a
// broken map gives no action.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/alert/nq_alert_policy.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

void start() {
    nq_fuzz::start_core();
}

void evaluate(const uint8_t* doc, int32_t length, uint8_t pick) {
    static const char* const kActivities[] = {"HIGH", "MEDIUM", "LOW", "TEST"};
    static const char* const kTypes[] = {"BROWSER", "MSG-NEW", "QA-TEST", "WAPPROV"};
    NqAlertPolicyResult r{0, 0};
    bool ok = NqAlertPolicy::EvaluateDocument(doc, length, kActivities[pick & 3],
                                              kTypes[(pick >> 2) & 3], 1 + ((pick >> 4) & 3),
                                              (pick & 0x40) != 0, &r);
    if (!ok && r.actions) __builtin_trap(); // no action from a map that was refused
    if (r.actions & ~uint32_t(0x1F)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1 || size > 0x8000) return 0;
    uint8_t pick = data[0];
    // A copy of exactly the document's size, so that a read past it is seen.
    std::vector<uint8_t> doc(data + 1, data + size);
    evaluate(doc.empty() ? nullptr : doc.data(), int32_t(doc.size()), pick);
    std::vector<uint8_t> framed = {0x03, 0x01, 0x6A, 0x00};
    framed.insert(framed.end(), data + 1, data + size);
    evaluate(framed.data(), int32_t(framed.size()), pick);
    return 0;
}
