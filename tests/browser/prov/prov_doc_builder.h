// Client provisioning documents for tests: WBXML with inline strings (the attribute names
// "type", "name", "value" and "version" as tokens), built like XML.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ProvDoc {
  public:
    explicit ProvDoc(const char* version = "1.0", const char* root = nullptr) {
        bytes_ = {0x03, 0x0B, 0x6A, 0x00};
        if (root) { // a literal root element
            bytes_ = {0x03, 0x0B, 0x6A, uint8_t(strlen(root) + 1)};
            for (const char* p = root; *p; p++) bytes_.push_back(uint8_t(*p));
            bytes_.push_back(0);
            bytes_.push_back(0x44); // LITERAL with content
            bytes_.push_back(0x00);
            return;
        }
        if (version) {
            bytes_.push_back(0xC5);
            bytes_.push_back(0x45);
            str(version);
            bytes_.push_back(0x01);
        } else {
            bytes_.push_back(0x45);
        }
    }
    ProvDoc& open(const char* type) {
        bytes_.insert(bytes_.end(), {0xC6, 0x50});
        str(type);
        bytes_.push_back(0x01);
        return *this;
    }
    ProvDoc& close() {
        bytes_.push_back(0x01);
        return *this;
    }
    ProvDoc& parm(const char* name, const char* value = nullptr) {
        bytes_.insert(bytes_.end(), {0x87, 0x05});
        str(name);
        if (value) {
            bytes_.push_back(0x06);
            str(value);
        }
        bytes_.push_back(0x01);
        return *this;
    }
    std::vector<uint8_t> done() const {
        std::vector<uint8_t> b = bytes_;
        b.push_back(0x01);
        return b;
    }

  private:
    void str(const char* s) {
        bytes_.push_back(0x03);
        for (; *s; s++) bytes_.push_back(uint8_t(*s));
        bytes_.push_back(0);
    }
    std::vector<uint8_t> bytes_;
};
