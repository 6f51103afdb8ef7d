// The WSP header reader: the values' text forms, code pages, headers without a table entry,
// and values that run past their block or hold over-long numbers, which end the header without
// a read past the block (the block is copied into one of exactly its size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/wsp/wsp_headers.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

class WspHeaders : public Suite {
  protected:
    // "id=text|" for every header of the block.
    std::string read(const std::string& hex) {
        std::string bytes = from_hex(hex);
        std::vector<uint8_t> block(bytes.begin(), bytes.end());
        WspHeaderCursor c{block.data(), int32_t(block.size())};
        std::string out;
        for (WSPHeaderDesc d = WspHeaderFirst(&c); !WSPHeaderDescIsEnd(d); d = WspHeaderNext(&c, d)) {
            int32_t id = -1;
            int32_t n = WspHeaderToText(&c, d, nullptr, 0, &id);
            std::vector<char> text(size_t(n) + 1);
            EXPECT_EQ(WspHeaderToText(&c, d, text.data(), n + 1, &id), n);
            if (id) out += std::to_string(id) + "=" + std::string(text.data(), size_t(n)) + "|";
        }
        return out;
    }
};

TEST_F(WspHeaders, ValuesReadAsText) {
    struct Case {
        const char* hex;
        const char* text;
    } cases[] = {
        {"", ""},
        {"9194", "21=application/vnd.wap.wmlc|"},
        {"8102ea34", "3=utf-8;q=0.51|"},                   // q 52
        {"8102ea06", "3=utf-8;q=0.05|"},                   // q 6
        {"8102ea33", "3=utf-8;q=0.5|"},                    // q 51: one final zero dropped
        {"bb0384815f", "3=iso-8859-1;q=0.123|"},           // q 223, the later code
        {"9200", "23=|"},                                   // a date of length 0
        {"9203015180", "23=Fri, 02 Jan 1970 00:00:00 GMT|"}, // 86400
        {"c6" "80", ""},                                    // 0x46: no table entry, no header
        {"88808802" "82bc", "10=No-Cache|10=Max-Age=60|"},
        {"8b80" "8b82", "13=Gzip|13=Deflate|"},
        {"8d8a" "8d0201", "16=10|"},                        // then a long integer cut short
        {"582d466f6f00" "62617200", "113=X-Foo: bar|"},     // a name the list does not know
        {"7f10" "8681" "01" "858a", "65=1|7=10|"},          // page 16, then back to page 1
        {"a504" "8061", ""},                                 // Retry-After running past the block
        {"9103" "82" "81ea", "21=text/html;Charset=utf-8|"},
        {"8d05" "0102030405", "16=|"},                      // a long integer of 5 octets
        {"911f8080808080" "01", ""},                         // a uintvar of 6 octets
    };
    for (const Case& c : cases) {
        std::string hex;
        for (const char* p = c.hex; *p; p++)
            if (*p != ' ') hex += *p;
        EXPECT_EQ(read(hex), c.text) << c.hex;
    }
}

TEST_F(WspHeaders, ListsComeBackFromTheEncodersBlocks) {
    NqMID* h = headers_of("Content-Type: text/vnd.wap.wml; charset=utf-8\r\nCache-Control: max-age=60\r\n"
                          "X-Foo: bar\r\nUser-Agent: Handset/1.0\r\n"
                          "If-Modified-Since: Fri, 02 Jan 1970 00:00:00 GMT\r\n\r\n");
    NqMID* e = WspEncodeHeaders(h);
    MimeHeaderFree(h);
    std::string block = bytes_of(e);
    NqMidUnref(e);
    ASSERT_EQ(uint8_t(block[0]), 0x91);
    // As a reply carries it: the content type without its code, then the headers.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(block.data());
    int32_t typeLength = 4; // value length 3: the type and the charset parameter
    NqMID* list = WspDecodeHeaders(p + 1, typeLength, p + 1 + typeLength, int32_t(block.size()) - 1 - typeLength);
    EXPECT_EQ(header(list, 21), "text/vnd.wap.wml");
    EXPECT_EQ(header(list, 115), "utf-8");
    EXPECT_EQ(header(list, 10), "Max-Age=60");
    EXPECT_EQ(header(list, 53), "Handset/1.0");
    EXPECT_EQ(header(list, 30), "Fri, 02 Jan 1970 00:00:00 GMT");
    NqMID* raw = MimeHeaderGetRaw(list, "X-Foo");
    EXPECT_EQ(raw ? text_of(raw) : "<none>", "bar");
    if (raw) NqMidUnref(raw);
    MimeHeaderFree(list);
}

} // namespace
