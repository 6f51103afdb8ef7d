// The WSP header reader over any block (held in a block of exactly its size, so that a read
// past it is caught): descriptors move forward inside the block, a header's text measures as
// long as it fills, a short buffer gets a cut text of the same measure, and the conversion into
// a header list and the content-type reader hold.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/wsp/wsp_headers.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "tests/fuzz/fuzz_mime_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mime_start();
    std::vector<uint8_t> block(data, data + size);
    WspHeaderCursor c{block.data(), int32_t(block.size())};
    int32_t last = -1, count = 0;
    for (WSPHeaderDesc d = WspHeaderFirst(&c); !WSPHeaderDescIsEnd(d); d = WspHeaderNext(&c, d)) {
        int32_t at = int32_t(d & 0xFFFF);
        fuzz_mime_check(at > last && at < c.length && ++count <= c.length);
        last = at;
        int32_t id = -1;
        int32_t n = WspHeaderToText(&c, d, nullptr, 0, &id);
        fuzz_mime_check(n >= 0 && id >= 0);
        std::vector<char> text(size_t(n) + 1, 'x');
        int32_t again = WspHeaderToText(&c, d, text.data(), n + 1, &id);
        fuzz_mime_check(again == n && text[size_t(n)] == 0);
        char small[8];
        fuzz_mime_check(WspHeaderToText(&c, d, small, sizeof small, &id) == n);
        fuzz_mime_check(strnlen(small, sizeof small) < sizeof small);
    }
    char type[64];
    int32_t t = WspMediaTypeToText(block.data(), int32_t(block.size()), type, sizeof type);
    fuzz_mime_check(t >= 0 && strnlen(type, sizeof type) < sizeof type);
    // The first octets as a content type, the rest as headers.
    int32_t split = size ? data[0] % (int32_t(size) + 1) : 0;
    NqMID* list = WspDecodeHeaders(block.data(), split, block.data() + split, int32_t(size) - split);
    fuzz_mime_check(list != nullptr);
    MimeHeaderFree(list);
    return 0;
}
