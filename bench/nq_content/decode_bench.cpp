// A 200 KB page in ISO-8859-1 (a WML deck), sent gzip-coded, made into what the engine shows:
// the response path's streaming decoder (MimeInflaterFeed in pieces of 16 KB, as the transport
// hands them over), then the content conversion's two steps (ContentToUtf8 by the response's
// charset, CompileMarkup). Beside the same three steps on the same bytes by zlib's inflate (gzip
// window), glibc's iconv (ISO-8859-1 to UTF-8) and libwbxml's compiler
// (wbxml_conv_xml2wbxml_run), in one process. The compiler reads at most 64000 bytes of text,
// so both sides compile the same part of the converted page (its cards within that bound).
// x_peer is our time over the peer's.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <zlib.h>

#include <wbxml/wbxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_kernel.h"
#include "bench_support.h"
#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/threads/kernel_fixture.h"

namespace {

constexpr int32_t kPiece = 16384;
const char kContentType[] = "text/vnd.wap.wml; charset=iso-8859-1";

// The page: about 200 KB of WML cards with accented words, links and options. (Debian's
// libwbxml carries no XHTML tables, so the page the peer can compile is a WML deck.)
std::string page() {
    std::string s =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
        "\"http://www.wapforum.org/DTD/wml13.dtd\">\n<wml>\n";
    char buf[768];
    for (int i = 0; s.size() < 200 * 1024 - 800; i++) {
        snprintf(buf, sizeof buf,
                 "<card id=\"c%d\" title=\"Caf\xe9 %d\"><p>Paragraphe %d : le gar\xe7on na\xefve "
                 "du caf\xe9 "
                 "sert une cr\xe8me br\xfbl\xe9"
                 "e <a href=\"http://www.example.com/page/%d\">suite %d</a>."
                 "<select name=\"s%d\"><option value=\"a\">entr\xe9"
                 "e</option><option value=\"b\">"
                 "d\xe9"
                 "j\xe0 vu</option></select></p></card>\n",
                 i, i, i, i, i, i);
        s += buf;
    }
    return s + "</wml>\n";
}

std::string gzip(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(plain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const std::string& plain_page() {
    static const std::string p = page();
    return p;
}
const std::string& coded_page() {
    static const std::string c = gzip(plain_page());
    return c;
}

// The compiler reads at most kCompileMaxText bytes of text: both sides compile the same part of
// the converted page, its cards that end within that bound and the deck's end tag.
std::string compiled_part(const char* utf8, size_t length) {
    std::string text(utf8, length < size_t(kCompileMaxText) ? length : size_t(kCompileMaxText));
    size_t end = text.rfind("</card>\n");
    if (end == std::string::npos) return "";
    text.resize(end + 8);
    return text + "</wml>\n";
}

// The peer's three steps: the compiled bytes' length, 0 when a step failed.
size_t peer_once() {
    const std::string& coded = coded_page();
    std::string inflated(plain_page().size() + 1024, '\0');
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) return 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
    z.avail_in = uInt(coded.size());
    z.next_out = reinterpret_cast<Bytef*>(inflated.data());
    z.avail_out = uInt(inflated.size());
    int rc = inflate(&z, Z_FINISH);
    inflated.resize(z.total_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return 0;
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
    if (cd == iconv_t(-1)) return 0;
    std::string utf8(inflated.size() * 2, '\0');
    char* in = inflated.data();
    char* out = utf8.data();
    size_t inLeft = inflated.size(), outLeft = utf8.size();
    size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1)) return 0;
    utf8.resize(utf8.size() - outLeft);
    std::string part = compiled_part(utf8.data(), utf8.size());
    WBXMLConvXML2WBXML* conv = nullptr;
    if (wbxml_conv_xml2wbxml_create(&conv) != WBXML_OK) return 0;
    // Its string table's search grows with the square of the page (some 25 s for 200 KB): the
    // peer compiles without one, its fastest form.
    wbxml_conv_xml2wbxml_disable_string_table(conv);
    WB_UTINY* wbxml = nullptr;
    WB_ULONG length = 0;
    WBXMLError e = wbxml_conv_xml2wbxml_run(conv, reinterpret_cast<WB_UTINY*>(part.data()),
                                            static_cast<WB_ULONG>(part.size()), &wbxml, &length);
    wbxml_conv_xml2wbxml_destroy(conv);
    free(wbxml);
    return e == WBXML_OK ? size_t(length) : 0;
}

// Our steps: the inflated pieces gathered into the body as the response path grows it.
int32_t gather(void* context, NqMID* piece) {
    NqMID** body = static_cast<NqMID**>(context);
    if (!*body) {
        *body = piece;
        return 0;
    }
    int32_t at = NqMidGetSize(*body), n = NqMidGetSize(piece);
    bool grown = NqMidResizeEx(*body, at + n, 2);
    if (grown)
        memcpy(static_cast<uint8_t*>(NqMidGetPtr(*body)) + at, NqMidGetPtr(piece), size_t(n));
    NqMidUnref(piece);
    return grown ? 0 : 12;
}

// The card elements (WML's tag token 0x27) of a compiled deck, read back with the engine's
// reader.
constexpr uint8_t kTagCard = 0x27;
size_t count_cards(NqMID* deck) {
    WBXMLDoc doc;
    const uint8_t* bytes = static_cast<const uint8_t*>(NqMidLock(deck));
    size_t cards = 0;
    if (WmlDocOpen(&doc, bytes, NqMidGetSize(deck))) {
        WBXMLDesc n = WBXMLGetRoot(&doc);
        for (;;) {
            if (WBXMLDescKind(n) == kWBXMLElement) {
                cards += WBXMLDescTag(n) == kTagCard;
            } else if (WBXMLDescKind(n) != kWBXMLContent && WBXMLDescOffset(n) + 1u >= doc.length) {
                break;
            }
            n = WBXMLNextNode(&doc, n);
        }
    }
    NqMidUnlock(deck);
    return cards;
}

// The cards of the part both sides compile.
size_t expected_cards() {
    iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
    std::string in = plain_page(), utf8(in.size() * 2, '\0');
    char *i = in.data(), *o = utf8.data();
    size_t il = in.size(), ol = utf8.size();
    iconv(cd, &i, &il, &o, &ol);
    iconv_close(cd);
    std::string part = compiled_part(utf8.data(), utf8.size() - ol);
    size_t cards = 0;
    for (size_t at = 0; (at = part.find("<card ", at)) != std::string::npos; at++)
        cards++;
    return cards;
}

size_t ours_once(size_t* cards = nullptr) {
    const std::string& coded = coded_page();
    MimeInflater* inflater = MimeInflaterNew(0);
    if (!inflater) return 0;
    NqMID* body = nullptr;
    int32_t code = 0;
    for (size_t at = 0; !code && at < coded.size(); at += kPiece) {
        int32_t n =
            int32_t(coded.size() - at < size_t(kPiece) ? coded.size() - at : size_t(kPiece));
        code = MimeInflaterFeed(inflater, reinterpret_cast<const uint8_t*>(coded.data()) + at, n,
                                gather, &body);
    }
    if (!code) code = MimeInflaterEnd(inflater, gather, &body);
    MimeInflaterFree(inflater);
    if (code || !body) {
        NqMidUnref(body);
        return 0;
    }
    // ContentConvert's two steps for a WML page: into UTF-8 by the response's charset, then
    // compiled (here the same part as the peer's).
    NqMID* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, kContentType);
    body = ContentToUtf8(headers, body, kTypeWml);
    MimeHeaderFree(headers);
    std::string part =
        compiled_part(static_cast<const char*>(NqMidLock(body)), size_t(NqMidGetSize(body)));
    NqMidUnlock(body);
    NqMID* deck = nullptr;
    if (!part.empty() && NqMidResizeEx(body, int32_t(part.size()), 2)) {
        memcpy(NqMidGetPtr(body), part.data(), part.size());
        deck = body;
        body = nullptr;
    }
    NqMidUnref(body);
    int32_t type = deck && CompileMarkup(0, deck) == 0 ? kTypeWmlc : 0;
    size_t n = deck && type == kTypeWmlc ? size_t(NqMidGetSize(deck)) : 0;
    if (cards) *cards = n ? count_cards(deck) : 0;
    NqMidUnref(deck);
    return n;
}

double g_peer_ns;

void BM_InflateIconvLibwbxml(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        benchmark::DoNotOptimize(peer_once());
        spent += double(bench_now_ns() - t0);
    }
    g_peer_ns = spent / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain_page().size()));
}

void BM_DecodeAndConvert(benchmark::State& state) {
    double spent = 0;
    for (auto _ : state) {
        uint64_t t0 = bench_now_ns();
        benchmark::DoNotOptimize(ours_once());
        spent += double(bench_now_ns() - t0);
    }
    double per = spent / double(state.iterations());
    if (g_peer_ns > 0) state.counters["x_peer"] = per / g_peer_ns;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain_page().size()));
}

BENCHMARK(BM_InflateIconvLibwbxml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndConvert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: bench_nq_decode [benchmark options]\n"
                        "A 200 KB gzip-coded WML page in ISO-8859-1 decoded by the\n"
                        "response path's streaming decoder and converted by ContentConvert (into\n"
                        "UTF-8, compiled), beside zlib's inflate, glibc's iconv and libwbxml's\n"
                        "wbxml_conv_xml2wbxml_run on the same bytes; x_peer is our time over the\n"
                        "peer's (target at most 1.5).\n");
            return 0;
        }
    if (peer_once() == 0) {
        std::printf("skipped: the peer (zlib, iconv, libwbxml) did not compile the page\n");
        return 77;
    }
    // The decoder and the compiler need the suite's memory manager, which runs in the kernel.
    return bench_in_kernel(argc, argv, [] {
        kt::boot();
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        size_t cards = 0, want = expected_cards();
        size_t ours = ours_once(&cards), peer = peer_once();
        // The whole part comes through: every card of it is in the compiled deck.
        if (cards != want || peer == 0)
            sim::testing::fail(
                "bench_nq_decode: %zu of %zu cards compiled (the peer's deck %zu bytes)", cards,
                want, peer);
        std::printf(
            "page %zu bytes, %zu gzip-coded, %zu cards; compiled %zu bytes (the peer's %zu)\n",
            plain_page().size(), coded_page().size(), want, ours, peer);
    });
}
