// Our encoded WSP header lists read by another decoder: a Get and a Reply carried over WTP (an
// Invoke and its Result) on UDP port 9201, written to a pcap file and decoded by tshark
// (-d udp.port==9201,wtp -V; the dissector the Debian tshark names "wtp" for
// WTP with WSP above it). Every header we started from must come back under its name
// with its value, and tshark must mark nothing malformed. Skipped without tshark.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

void put16(std::string& s, uint32_t v) {
    s += char(v >> 8);
    s += char(v);
}
void put32le(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++)
        s += char(v >> (8 * i));
}
std::string uintvar(uint32_t v) {
    std::string s;
    char b[5];
    int n = 0;
    do {
        b[n++] = char(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n) {
        n--;
        s += char(b[n] | (n ? 0x80 : 0));
    }
    return s;
}

// An IPv4 UDP datagram between 127.0.0.1 ports, as a pcap record of raw IP.
std::string record(uint16_t from, uint16_t to, const std::string& payload, uint32_t second) {
    std::string udp;
    put16(udp, from);
    put16(udp, to);
    put16(udp, uint32_t(8 + payload.size()));
    put16(udp, 0); // no checksum
    udp += payload;
    std::string ip;
    ip += char(0x45);
    ip += char(0);
    put16(ip, uint32_t(20 + udp.size()));
    put16(ip, 1);
    put16(ip, 0);
    ip += char(64);
    ip += char(17);
    put16(ip, 0);
    for (int i = 0; i < 2; i++)
        ip += std::string("\x7f\x00\x00\x01", 4);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += (uint8_t(ip[i]) << 8) | uint8_t(ip[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = char(~sum >> 8);
    ip[11] = char(~sum);
    ip += udp;
    std::string r;
    put32le(r, second);
    put32le(r, 0);
    put32le(r, uint32_t(ip.size()));
    put32le(r, uint32_t(ip.size()));
    return r + ip;
}

std::string encoded(const std::string& lines) {
    NqMID* h = headers_of(lines + "\r\n");
    NqMID* e = WspEncodeHeaders(h);
    MimeHeaderFree(h);
    std::string block = e ? bytes_of(e) : "";
    NqMidUnref(e);
    return block;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

using WspTshark = Suite;

TEST_F(WspTshark, OurGetAndReplyDecodeToTheHeadersWeStartedFrom) {
    if (system("command -v tshark > /dev/null 2>&1") != 0) GTEST_SKIP() << "no tshark";
    const std::string request = "Accept: text/vnd.wap.wml\r\nAccept-Charset: utf-8\r\n"
                                "Accept-Language: en\r\nUser-Agent: Handset/1.0\r\n"
                                "If-None-Match: \"v1\"\r\n"
                                "If-Modified-Since: Tue, 15 Nov 1994 08:12:31 GMT\r\n"
                                "Cache-Control: no-cache\r\nX-Handset-Note: kept\r\n";
    const std::string type = encoded("Content-Type: text/vnd.wap.wml; charset=utf-8");
    const std::string reply =
        "Cache-Control: max-age=60\r\nETag: \"v2\"\r\n"
        "Last-Modified: Tue, 15 Nov 1994 08:12:31 GMT\r\nContent-Length: 5\r\n";
    std::string get = encoded(request), headers = encoded(reply);
    ASSERT_FALSE(get.empty());
    ASSERT_GT(type.size(), 1u);
    ASSERT_EQ(uint8_t(type[0]), 0x91);
    // WTP Invoke (class 2, user acknowledgement), then WSP Get: the URI and our headers.
    std::string invoke = std::string("\x0e\x00\x01\x12", 4);
    const std::string uri = "http://a.test/page";
    invoke += char(0x40) + uintvar(uint32_t(uri.size())) + uri + get;
    // WTP Result of the same transaction, then WSP Reply 200 with our content type and headers.
    std::string result = std::string("\x16\x80\x01", 3);
    std::string typeValue = type.substr(1);
    result += char(0x04) + std::string(1, char(0x20)) +
              uintvar(uint32_t(typeValue.size() + headers.size())) + typeValue + headers + "hello";
    std::string pcap;
    put32le(pcap, 0xa1b2c3d4);
    pcap += std::string("\x02\x00\x04\x00", 4);
    put32le(pcap, 0);
    put32le(pcap, 0);
    put32le(pcap, 65535);
    put32le(pcap, 101); // raw IP
    pcap += record(49152, 9201, invoke, 1) + record(9201, 49152, result, 2);
    char path[] = "/tmp/handset-wsp-tshark-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, pcap.data(), pcap.size()), ssize_t(pcap.size()));
    close(fd);
    std::string out = run(std::string("tshark -r ") + path + " -d udp.port==9201,wtp -V 2>&1");
    unlink(path);
    // What tshark names each header and its value, as it prints them (compared without case:
    // it writes charset names in capitals; dates in its own layouts).
    for (char& c : out)
        c = char(tolower(uint8_t(c)));
    const char* expected[] = {
        "pdu type: get (0x40)",
        "uri: http://a.test/page",
        "accept: text/vnd.wap.wml",
        "accept-charset: utf-8",
        "accept-language: en",
        "user-agent: handset/1.0",
        "if-none-match: \"v1\"",
        "if-modified-since: nov 15, 1994 08:12:31 utc",
        "cache-control: no-cache",
        "x-handset-note: kept",
        "pdu type: reply (0x04)",
        "status: 200 ok (0x20)",
        "content-type: text/vnd.wap.wml; charset=utf-8",
        "cache-control: max-age=60 seconds",
        "etag: \"v2\"",
        "last-modified: tue, 15 nov 1994 08:12:31 gmt",
        "content-length: 5",
    };
    for (const char* e : expected)
        EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    EXPECT_EQ(out.find("malformed"), std::string::npos) << out;
    EXPECT_EQ(out.find("expert info"), std::string::npos) << out;
}

} // namespace
