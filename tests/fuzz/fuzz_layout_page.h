// A compiled page for the layout's fuzz targets: html > body > the elements given, each with
// literal attribute names and inline string values (any bytes but NUL), and literal children.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FuzzElement {
    uint8_t tag; // the vocabulary's token (0x2E img, 0x14 object), or 0 for a literal name
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<FuzzElement> children;
};

class FuzzPage {
  public:
    // The WBXML bytes of the page.
    std::string build(const std::vector<FuzzElement>& body) {
        table_.clear();
        std::string content;
        for (const FuzzElement& e : body) element(e, &content);
        std::string out = {0x03, 0x04, 0x6A};
        mb(&out, uint32_t(table_.size()));
        out += table_;
        out += char(0x3F | 0x40); // html
        out += char(0x1B | 0x40); // body
        out += content;
        out += char(0x01);
        out += char(0x01);
        return out;
    }

  private:
    static void mb(std::string* out, uint32_t v) {
        char bytes[5];
        int n = 0;
        do {
            bytes[n++] = char(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 1) *out += char(bytes[--n] | 0x80);
        *out += bytes[0];
    }
    uint32_t string(const std::string& s) {
        uint32_t at = uint32_t(table_.size());
        table_ += s;
        table_ += '\0';
        return at;
    }
    void element(const FuzzElement& e, std::string* out) {
        uint8_t flags = uint8_t((e.attributes.empty() ? 0 : 0x80) | (e.children.empty() ? 0 : 0x40));
        if (e.tag) {
            *out += char(e.tag | flags);
        } else {
            *out += char(0x04 | flags);
            mb(out, string(e.name));
        }
        for (const auto& a : e.attributes) {
            *out += char(0x04);
            mb(out, string(a.first));
            *out += char(0x03);
            *out += a.second;
            *out += char(0x00);
        }
        if (!e.attributes.empty()) *out += char(0x01);
        if (e.children.empty()) return;
        for (const FuzzElement& c : e.children) element(c, out);
        *out += char(0x01);
    }
    std::string table_;
};

// The fuzz input read as a sequence of fields: bytes, then NUL-free strings cut at '\n'.
class FuzzFields {
  public:
    FuzzFields(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
    uint32_t word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = v << 8 | byte();
        return v;
    }
    bool more() const { return p_ < end_; }
    std::string text() {
        std::string s;
        while (p_ < end_ && *p_ != '\n') {
            if (*p_) s += char(*p_);
            p_++;
        }
        if (p_ < end_) p_++;
        return s;
    }
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(p_), size_t(end_ - p_));
        p_ = end_;
        return s;
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};
