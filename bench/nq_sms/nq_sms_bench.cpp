// 10,000 text messages of 300 characters, each cut into two concatenated SMS-SUBMIT PDUs and
// both decoded back into one message (NqSMSGSM, NqSMSGSMDecode), beside the GSM 03.40 coder of
// tests/browser/sms in one python3 process doing the same per message (two PDUs made with their
// concatenation elements, both read back to text); Python times its own loop in a run made
// before the kernel starts. x_python is ours over Python's (target: at most 1).
#include <benchmark/benchmark.h>

#include "bench_kernel.h"
#include "bench_suite.h"
#include "bench_support.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/net/sms/nq_sms_gsm.h"

namespace {

const int32_t kMessages = bench_scale(10000, 1000);
double g_python_s; // Python's CPU seconds, 0 when it could not run
long g_python_total;

const std::string& text() {
    static std::string t = [] {
        std::string s;
        while (s.size() < 300) s += "The quick brown fox jumps over the lazy dog; ";
        return s.substr(0, 300);
    }();
    return t;
}

bool run_python() {
    char command[512];
    std::snprintf(command, sizeof command, "python3 %s %s %d 2>/dev/null", NQ_SMS_PEER,
                  NQ_SMS_CODER, int(kMessages));
    FILE* p = popen(command, "r");
    bool ok = p && std::fscanf(p, "%ld %lf", &g_python_total, &g_python_s) == 2;
    if (p) pclose(p);
    return ok;
}

void BM_PythonCoder(benchmark::State& state) {
    if (g_python_s <= 0) {
        state.SkipWithError("python3 did not run the coder");
        return;
    }
    for (auto _ : state) state.SetIterationTime(g_python_s);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}

void BM_SuiteSms(benchmark::State& state) {
    double total = 0;
    const std::string& t = text();
    for (auto _ : state) {
        long chars = 0;
        uint64_t t0 = bench_now_ns();
        for (int32_t n = 0; n < kMessages; n++) {
            NqSMSGSM sms(kSMSBodyText, false);
            NqSMSAddressSet(&sms.meta().peer, "+4915550199");
            if (!sms.setBody(reinterpret_cast<const uint8_t*>(t.data()), int32_t(t.size())) ||
                sms.prepareOnce() != 2) {
                state.SkipWithError("the message does not prepare as two segments");
                return;
            }
            NqSMSGSM* back = nullptr;
            for (int32_t i = 0; i < 2; i++) {
                uint8_t pdu[kSMSMaxPdu];
                int32_t len = sms.encodeSubmit(pdu, sizeof pdu, i);
                int32_t index = 0, count = 0;
                bool isNew = false;
                NqSMSGSM* got =
                    NqSMSGSMDecode(back, 0, pdu, len, nullptr, &index, &count, &isNew);
                if (!got) {
                    state.SkipWithError("a segment does not decode");
                    delete back;
                    return;
                }
                back = got;
            }
            for (int32_t i = 0; i < back->fragmentCount(); i++) chars += back->fragment(i).bodyLength;
            delete back;
        }
        double spent = double(bench_now_ns() - t0) / 1e9;
        if (chars != long(kMessages) * 300 ||
            (g_python_s > 0 && chars != g_python_total)) {
            state.SkipWithError("the texts read back differ from what was written");
            return;
        }
        state.SetIterationTime(spent);
        total += spent;
    }
    if (g_python_s > 0) state.counters["x_python"] = total / double(state.iterations()) / g_python_s;
    state.SetItemsProcessed(int64_t(state.iterations()) * kMessages);
}
BENCHMARK(BM_PythonCoder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuiteSms)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (bench_help(argc, argv,
                   "usage: bench_nq_sms [benchmark options]\n"
                   "10,000 texts of 300 characters, each encoded as two concatenated SMS-SUBMIT\n"
                   "PDUs and decoded back, beside a GSM 03.40 coder in one python3 process doing\n"
                   "the same; x_python is our time over Python's (target: at most 1).\n"))
        return 0;
    run_python();
    return bench_in_kernel(argc, argv, [] { bench_suite_boot(); });
}
