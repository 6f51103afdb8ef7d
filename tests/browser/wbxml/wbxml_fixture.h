// WBXML documents for the reader's tests: bytes built from hexadecimal text and STR_I strings,
// held in a heap block of exactly their length, so that a read past the document shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "tests/browser/suite_fixture.h"

// Pieces of a document: bytes, or text written with its NUL.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes() = default;
    Bytes(std::initializer_list<int> bytes) {
        for (int b : bytes)
            v.push_back(uint8_t(b));
    }
    Bytes& operator+=(const Bytes& more) {
        v.insert(v.end(), more.v.begin(), more.v.end());
        return *this;
    }
    Bytes operator+(const Bytes& more) const {
        Bytes b = *this;
        return b += more;
    }
};

inline Bytes str(const std::string& text) { // the text and its NUL
    Bytes b;
    b.v.assign(text.begin(), text.end());
    b.v.push_back(0);
    return b;
}

inline Bytes inline_str(const std::string& text) { // STR_I text
    return Bytes{kWBXMLStrI} + str(text);
}

// WBXML 1.3, public id 4 (WML 1.1), UTF-8, an optional string table, then the body.
inline Bytes wml_doc(const Bytes& body, const Bytes& table = {}) {
    Bytes b{0x03, 0x04, 0x6A, int(table.v.size())};
    return b + table + body;
}

// A document in a heap block of exactly its size.
class Held {
  public:
    explicit Held(const Bytes& b) : size_(b.v.size()), data_(new uint8_t[b.v.size() ? b.v.size() : 1]) {
        if (size_) memcpy(data_, b.v.data(), size_);
    }
    ~Held() { delete[] data_; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    const uint8_t* data() const { return data_; }
    int32_t size() const { return int32_t(size_); }

  private:
    size_t size_;
    uint8_t* data_;
};

// The value of an attribute in a buffer of exactly size bytes; the result in *result.
inline std::string value_in(WBXMLDoc* doc, WBXMLDesc a, int32_t size, int32_t* result) {
    std::vector<char> buffer(size_t(size), '#');
    *result = WBXMLGetAttributeValue(doc, a, buffer.data(), size);
    return std::string(buffer.data());
}
