// Compiled WMLScript units built from the bytecode format for the bridge's tests and fuzz
// target: version 1, UTF-8 constants, access pragmas, named functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestFunction {
    std::string name;
    uint8_t args, locals;
    std::vector<uint8_t> code;
};

struct TestUnit {
    std::vector<std::string> constants;
    std::string domain, path; // access pragmas, none when empty
    std::vector<TestFunction> functions;

    static void uintvar(std::vector<uint8_t>* out, uint32_t n) {
        uint8_t b[5];
        int k = 0;
        do {
            b[k++] = uint8_t(n & 0x7F);
            n >>= 7;
        } while (n);
        while (k--)
            out->push_back(uint8_t(b[k] | (k ? 0x80 : 0)));
    }
    int32_t add(const std::string& s) {
        constants.push_back(s);
        return int32_t(constants.size() - 1);
    }
    std::vector<uint8_t> bytes() {
        std::vector<std::string> all = constants;
        int32_t d = -1, p = -1;
        if (!domain.empty()) {
            d = int32_t(all.size());
            all.push_back(domain);
        }
        if (!path.empty()) {
            p = int32_t(all.size());
            all.push_back(path);
        }
        std::vector<uint8_t> body;
        uintvar(&body, uint32_t(all.size()));
        uintvar(&body, 106);
        for (const auto& c : all) {
            body.push_back(4);
            uintvar(&body, uint32_t(c.size()));
            body.insert(body.end(), c.begin(), c.end());
        }
        uintvar(&body, uint32_t((d >= 0) + (p >= 0)));
        if (d >= 0) {
            body.push_back(0);
            uintvar(&body, uint32_t(d));
        }
        if (p >= 0) {
            body.push_back(1);
            uintvar(&body, uint32_t(p));
        }
        body.push_back(uint8_t(functions.size()));
        body.push_back(uint8_t(functions.size()));
        for (size_t i = 0; i < functions.size(); i++) {
            body.push_back(uint8_t(i));
            body.push_back(uint8_t(functions[i].name.size()));
            body.insert(body.end(), functions[i].name.begin(), functions[i].name.end());
        }
        for (const auto& f : functions) {
            body.push_back(f.args);
            body.push_back(f.locals);
            uintvar(&body, uint32_t(f.code.size()));
            body.insert(body.end(), f.code.begin(), f.code.end());
        }
        std::vector<uint8_t> out{1};
        uintvar(&out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

// Opcodes used by the tests.
namespace op {
constexpr uint8_t kCallUrl = 0x0C, kCallLib = 0x0A, kLoadVar = 0x0E, kStoreVar = 0x0F,
                  kLoadConst = 0x12, kConstTrue = 0x19, kPop = 0x37, kReturn = 0x3A,
                  kReturnEs = 0x3B, kJumpBackS = 0xA0, kCallLibS = 0x68, kCallLibW = 0x0B;
} // namespace op
