// The download service and its sinks, the download handler's start, the OMA descriptor reader
// and the text operations the descriptors use.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/common/nq_digest.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_download.h"
#include "browser/framework/download/nq_download_handler.h"
#include "browser/framework/download/nq_download_sink.h"
#include "browser/framework/download/nq_oma_descriptor.h"
#include "tests/browser/download/download_fixture.h"

namespace {

class Downloads : public DownloadSuite {};

NqDescriptor* read(const std::string& body, const char* url = "http://h/dir/x.dd") {
    std::string text = "<?xml version=\"1.0\"?>\n<media xmlns=\"x\">" + body + "</media>\n";
    return NqDescriptor::Create(3, text.data(), int32_t(text.size()), url);
}

const std::string kBase = "<type>image/png</type><size>5</size><objectURI>o.png</objectURI>";

TEST_F(Downloads, TheReaderTakesTheElementsWithinTheirLimits) {
    const std::string n40(40, 'N'), n41(41, 'N');
    std::string e40;
    for (int i = 0; i < 40; i++) e40 += "\xc3\xa9"; // 40 characters, 80 bytes
    struct Case {
        const char* what;
        std::string body;
        int32_t status;
        int32_t field;
        const char* value; // nil: the field is empty
    } cases[] = {
        {"&amp; in a URI",
         "<type>image/png</type><size>5</size><objectURI>http://h/o?a=1&amp;b=2</objectURI>", 0,
         NqDescriptor::kObjectURI, "http://h/o?a=1&b=2"},
        {"entities without case", kBase + "<nextURL>http://h/?a&AMP;b&lt;c&QUOT;</nextURL>", 0,
         NqDescriptor::kNextURL, "http://h/?a&b<c\""},
        {"name of 40", kBase + "<name>" + n40 + "</name>", 0, NqDescriptor::kName, n40.c_str()},
        {"name of 40 two-byte characters", kBase + "<name>" + e40 + "</name>", 0,
         NqDescriptor::kName, e40.c_str()},
        {"name of 41", kBase + "<name>" + n41 + "</name>", 6, NqDescriptor::kName, nullptr},
        {"no DDVersion", kBase, 0, NqDescriptor::kVersion, "1.0"},
        {"DDVersion 2.0", kBase + "<DDVersion>2.0</DDVersion>", 7, NqDescriptor::kVersion, "2.0"},
        {"an invalid version", kBase + "<DDVersion>x</DDVersion>", 0, NqDescriptor::kVersion,
         "1.0"},
        {"an unhandled type", "<type>text/x-none</type><size>5</size><objectURI>o</objectURI>", 9,
         NqDescriptor::kType, nullptr},
        {"attributes", kBase + "<name lang=\"en\">Sky</name>", 0, NqDescriptor::kName, nullptr},
        {"trimmed", kBase + "<vendor>\n  Peer \t</vendor>", 0, NqDescriptor::kVendor, "Peer"},
        {"an unknown entity", kBase + "<name>a&nbsp;b</name>", 6, NqDescriptor::kName, nullptr},
        {"a local object", "<type>image/png</type><size>5</size><objectURI>file:///sys/a</objectURI>",
         6, NqDescriptor::kObjectURI, nullptr},
        {"a local notification", kBase + "<installNotifyURI>ftp://h/n</installNotifyURI>", 6,
         NqDescriptor::kInstallNotifyURI, nullptr},
        {"no size", "<type>image/png</type><objectURI>o</objectURI>", 6, NqDescriptor::kSize,
         nullptr},
        {"a size that is not a number", "<type>image/png</type><size>5k</size><objectURI>o</objectURI>",
         6, NqDescriptor::kSize, nullptr},
        {"no objectURI", "<type>image/png</type><size>5</size>", 6, NqDescriptor::kObjectURI,
         nullptr},
        {"no type", "<size>5</size><objectURI>o</objectURI>", 6, NqDescriptor::kType, nullptr},
        {"the URL element", kBase + "<Klvn-Descriptor-Url>file:///</Klvn-Descriptor-Url>", 0,
         NqDescriptor::kDescriptorURL, "http://h/dir/x.dd"},
        {"the first value stays", kBase + "<name>A</name><name>B</name>", 0, NqDescriptor::kName,
         "A"},
    };
    for (const Case& c : cases) {
        NqDescriptor* d = read(c.body);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(d->status(), c.status) << c.what;
        const char* got = d->attributeAt(c.field);
        if (c.value)
            EXPECT_STREQ(got, c.value) << c.what;
        else
            EXPECT_EQ(got, nullptr) << c.what << ": " << got;
        d->Release();
    }
    NqDescriptor* d = read(kBase);
    EXPECT_EQ(d->major(), 1);
    EXPECT_EQ(d->minor(), 0);
    EXPECT_EQ(d->size(), 5);
    d->Release();
}

TEST_F(Downloads, TheDescriptorURLIsTheOneTheDownloadAppended) {
    // A line the server wrote itself before the appended one does not choose the base.
    std::string text = "<media>" + kBase + "</media>\r\nKlvn-Descriptor-Url:file:///sys/\r\n";
    NqDescriptor* d = NqDescriptor::Create(3, text.data(), int32_t(text.size()), "http://h/a.dd");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kDescriptorURL), "http://h/a.dd");
    d->Release();
    d = NqDescriptor::Create(3, text.data(), int32_t(text.size()), nullptr);
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kDescriptorURL), "file:///sys/");
    d->Release();
}

TEST_F(Downloads, VersionTexts) {
    struct Case {
        const char* text;
        bool valid;
        uint8_t major, minor, micro;
    } cases[] = {
        {"1.0", true, 1, 0, 77}, {"2.10.3", true, 2, 10, 3}, {"1", false, 0, 0, 0},
        {"1.234", false, 0, 0, 0}, {"1..2", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t major = 0, minor = 0, micro = 77;
        EXPECT_EQ(NqDescriptor::parseVersion(c.text, &major, &minor, &micro), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
        EXPECT_EQ(micro, c.micro) << c.text; // untouched without a third part
    }
}

TEST_F(Downloads, TheHeaderLineIsKeptOnceAtTheEnd) {
    const char* text = "name:Game\r\nKlvn-Descriptor-Url:http://old/\r\nvendor:Peer";
    NqMID* mid = NqMidFromBytes(text, int32_t(strlen(text)), kNqMemSeverityFatal);
    ASSERT_TRUE(NqSetHeaderLine(mid, "Klvn-Descriptor-Url", "http://new/a.dd", true));
    std::string got(static_cast<const char*>(NqMidLock(mid)), size_t(NqMidGetSize(mid)));
    NqMidUnlock(mid);
    EXPECT_EQ(got, "name:Game\r\nvendor:Peer\r\nKlvn-Descriptor-Url:http://new/a.dd\r\n");
    // Without replace an existing line stays and nothing is added.
    ASSERT_TRUE(NqSetHeaderLine(mid, "klvn-descriptor-url", "http://other/", false));
    EXPECT_EQ(NqMidGetSize(mid), int32_t(got.size()));
    NqMidUnref(mid);
}

TEST_F(Downloads, ADownloadIsNamedAfterTheLastSegmentOfItsPath) {
    NqString name;
    NqDownloadSinkBase::DefaultName("http://host/a/b/game.jad?x=1", &name);
    EXPECT_STREQ(name.text(), "Downloading game.jad");
    // Through a download of a source: the transfer's progress shows the name; a type without
    // a handler fails the transfer and leaves no sink behind.
    NqContentSource* source = NqContentSource::CreateFromBytes("abc", 3, "text/x-none", 0);
    EXPECT_TRUE(NqStartDownloadCString("http://host/a/b/game.jad", source, 3));
    EXPECT_EQ(NqDownloadService_ListenerCount(), 1);
    drain();
    source->Release();
    EXPECT_EQ(transfer_names(), std::vector<std::string>{"Downloading game.jad"});
    EXPECT_EQ(NqDownloadService_ListenerCount(), 0);
    EXPECT_EQ(NqTransfer::Count(), 0);
}

TEST_F(Downloads, StoppingAllDownloadsCancelsEachRunningSinkOnce) {
    HangSource* sources[2] = {new HangSource, new HangSource};
    NqDownloadSink* sinks[2];
    NqMID* url = NqMidFromCString("http://host/x.dd", kNqMemSeverityFatal);
    for (int i = 0; i < 2; i++) {
        sinks[i] = new NqDownloadSink();
        ASSERT_TRUE(sinks[i]->startDownload(url, sources[i], 0, "x"));
    }
    drain();
    EXPECT_EQ(NqTransfer::Count(), 2);
    EXPECT_EQ(NqDownloadService_ListenerCount(), 2);
    NqDownloadServiceBroadcast();
    drain();
    EXPECT_EQ(NqTransfer::Count(), 0);
    int32_t cancels[2] = {sources[0]->cancels, sources[1]->cancels};
    for (int i = 0; i < 2; i++) {
        EXPECT_GE(cancels[i], 1);
        EXPECT_EQ(sinks[i]->fDone, 1);
    }
    // The sinks still listen (the test holds them); a second stop does nothing to them.
    EXPECT_EQ(NqDownloadService_ListenerCount(), 2);
    NqDownloadServiceBroadcast();
    drain();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(sources[i]->cancels, cancels[i]);
        EXPECT_EQ(sources[i]->starts, 1);
        sinks[i]->Release();
        sources[i]->Release();
    }
    EXPECT_EQ(NqDownloadService_ListenerCount(), 0);
    NqMidUnref(url);
    EXPECT_EQ(new_asserts(), 0u);
}

// A sink that accepts or refuses its content and records what it was told.
class TakeSink : public NqDownloadSinkBase {
  public:
    bool startType(const char* type) override {
        log += std::string("start ") + (type ? type : "-") + ";";
        return accept;
    }
    bool write(const void* bytes, int32_t length, int32_t* written) override {
        log += "write " + std::string(static_cast<const char*>(bytes), size_t(length)) + ";";
        *written = length;
        return true;
    }
    void end() override { log += "end;"; }
    void error(int32_t code) override { log += "error " + std::to_string(code) + ";"; }
    bool accept = true;
    std::string log;
};

class TakeHandler : public NqDownloadHandler {
  public:
    explicit TakeHandler(NqMID* url) : NqDownloadHandler(url) { sink = new TakeSink; }
    ~TakeHandler() override { sink->Release(); }
    NqDownloadSinkBase* getSink(MimeHeaderList*, int32_t second) override {
        seen = second;
        return sink;
    }
    TakeSink* sink;
    int32_t seen = 0;
};

TEST_F(Downloads, AHandlerTakesOverTheRunningTransferOrFailsItsSinkWithMinus1002) {
    for (bool accept : {true, false}) {
        HangSource* source = new HangSource;
        RecordSink* first = new RecordSink;
        int16_t id = NqTransfer::NewTransfer(source, 3, first, "x", 0, true);
        ASSERT_NE(id, 0);
        drain();
        NqMID* url = NqMidFromCString("http://host/a", kNqMemSeverityFatal);
        TakeHandler* h = new TakeHandler(url);
        EXPECT_EQ(NqDownloadService_SinkCount(), 1);
        h->sink->accept = accept;
        MimeHeaderList* hdrs = headers("text/plain");
        EXPECT_EQ(h->start(hdrs, id, 3), accept);
        EXPECT_EQ(h->seen, int32_t(id) << 16);
        if (accept) {
            // The transfer's later writes reach the handler's sink.
            int32_t written = 0;
            ASSERT_NE(source->held, nullptr);
            EXPECT_TRUE(source->held->write("abc", 3, &written));
            source->held->end();
            drain();
            EXPECT_EQ(h->sink->log, "start text/plain;write abc;end;");
            EXPECT_EQ(first->received, "");
        } else {
            EXPECT_EQ(h->sink->log, "start text/plain;error -1002;");
            NqTransfer::Cancel(id);
        }
        drain();
        MimeHeaderFree(hdrs);
        h->finish();
        EXPECT_EQ(NqDownloadService_SinkCount(), 1); // the test's reference holds it
        h->Release();
        EXPECT_EQ(NqDownloadService_SinkCount(), 0);
        EXPECT_EQ(NqMidGetRefs(url), 1);
        NqMidUnref(url);
        first->Release();
        source->Release();
    }
}

TEST_F(Downloads, TheFactoryMakesHandlersForDescriptorsOnly) {
    NqMID* url = NqMidFromCString("http://host/a", kNqMemSeverityFatal);
    EXPECT_EQ(NqDownloadHandler::Create(url, "application/java-archive"), nullptr);
    EXPECT_EQ(NqDownloadHandler::Create(url, "application/vnd.oma.dd+xml2"), nullptr);
    NqDownloadHandler* h = NqDownloadHandler::Create(url, "application/vnd.oma.dd+xml");
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h->getSink(nullptr, 0), nullptr);
    h->finish();
    h->Release();
    EXPECT_EQ(NqMidGetRefs(url), 1);
    NqMidUnref(url);
}

TEST_F(Downloads, Sha1OfAbc) {
    NqDigest* d = NqDigest::CreateSHA1();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), 20u);
    uint8_t out[20];
    EXPECT_EQ(NqDigest::DigestOnce(d, out, "abc", 3), 20u);
    static const uint8_t kWant[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                      0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(memcmp(out, kWant, 20), 0);
}

TEST_F(Downloads, TheServiceRegistersItsContentHandlersAndTheEventType) {
    EXPECT_TRUE(NqService::IsRegistered("download"));
    EXPECT_TRUE(NqService::IsRegistered("application/vnd.oma.dd+xml"));
    EXPECT_NE(NqDownloadEvent::Type(), 0);
    NqDownloadEvent e(NqDownloadEvent::kInstallEnded, -1052, 7);
    EXPECT_EQ(NqDownloadEvent::FromEvent(&e), &e);
    EXPECT_EQ(e.getCode(), NqDownloadEvent::kInstallEnded);
    EXPECT_EQ(e.getValue(), -1052);
    NqEvent other(kCustom_NqEvent, 7);
    EXPECT_EQ(NqDownloadEvent::FromEvent(&other), nullptr);
}

} // namespace
