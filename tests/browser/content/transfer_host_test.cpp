// Push sources writing into sinks (memory, file, resource, asynchronous memory, the URL fetch's
// network events), the read-back of what the sink took, the sinks' own cases and the seekable
// sources with their seeks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/nq_service_internal.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_network_event.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/transfer/nq_url_fetch.h"
#include "tests/browser/content/content_fixture.h"
#include "tests/browser/ores_test_image.h"

namespace {

using Transfer = ContentSuite;
using Strings = std::vector<std::string>;

NqMID* mid_of(const std::string& bytes) {
    NqMID* m = NqMidNew(int32_t(bytes.size()));
    if (!bytes.empty()) memcpy(NqMidLock(m), bytes.data(), bytes.size()), NqMidUnlock(m);
    return m;
}

TEST_F(Transfer, MemoryAndFileSourcesDeliverEveryByteInTheSinksChunks) {
    const struct {
        size_t size;
        int32_t chunk;    // the sink's preference
        int32_t perWrite; // what it takes of each write
    } cases[] = {
        {0, 0, 1 << 30}, {1, 0, 1 << 30}, {1023, 100, 1 << 30}, {1024, 1, 1 << 30},
        {1025, 4096, 7}, {5000, 0, 1 << 30}, {70000, 1 << 30, 1 << 30},
    };
    for (const auto& c : cases) {
        std::string bytes = pattern(c.size);
        make("/Other/source.bin", bytes);
        NqMID* data = mid_of(bytes);
        NqContentSource* sources[] = {
            NqContentSource::CreateFile("/Other/source.bin"),
            NqContentSource::CreateFromMID(data, "application/x-test", 7, false),
            NqContentSource::CreateFromMID(data, "application/x-test", 7, true),
        };
        NqMidUnref(data);
        bool fromFile = true;
        for (NqContentSource* source : sources) {
            ASSERT_NE(source, nullptr);
            RecordSink* sink = new RecordSink;
            sink->chunk = c.chunk;
            sink->perWrite = c.perWrite;
            EXPECT_TRUE(source->start(sink)) << c.size;
            EXPECT_EQ(sink->received, bytes) << c.size << " chunk " << c.chunk;
            EXPECT_EQ(sink->ends, 1);
            EXPECT_EQ(sink->errors, 0);
            for (int32_t n : sink->offered()) {
                EXPECT_GT(n, 0) << "never an empty write";
                // A memory source offers its whole handle; a file goes in bounded chunks.
                if (fromFile) {
                    EXPECT_LE(n, NqContentSource::kMaxChunk) << "never an oversized write";
                }
            }
            fromFile = false;
            source->Release();
            sink->Release();
        }
    }
}

TEST_F(Transfer, AFileSourceOffersWhatTheSinkLeftBeforeTheNextRead) {
    make("/Other/six.bin", pattern(600));
    NqContentSource* source = NqContentSource::CreateFile("/Other/six.bin");
    RecordSink* sink = new RecordSink;
    sink->chunk = 300;
    sink->perWrite = 100;
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{300, 200, 100, 300, 200, 100}));
    EXPECT_EQ(sink->received, pattern(600));
    EXPECT_EQ(sink->calls(), (Strings{"start -", "info 0", "end"}))
        << "no type for an extension the map does not know; info 0";
    source->Release();
    sink->Release();
}

TEST_F(Transfer, ChunkSizesOfNoneNegativeAndHugeAreBounded) {
    make("/Other/five.bin", pattern(5000));
    const struct {
        int32_t asked;
        int32_t first;
    } cases[] = {{0, 4096}, {-5, NqContentSink::kDefaultChunkSize},
                 {1 << 30, 5000}, {INT32_MIN, NqContentSink::kDefaultChunkSize}};
    for (const auto& c : cases) {
        NqContentSource* source = NqContentSource::CreateFile("/Other/five.bin");
        RecordSink* sink = new RecordSink;
        sink->chunk = c.asked;
        ASSERT_TRUE(source->start(sink));
        ASSERT_FALSE(sink->offered().empty());
        EXPECT_EQ(sink->offered()[0], c.first) << c.asked;
        EXPECT_EQ(sink->received, pattern(5000));
        source->Release();
        sink->Release();
    }
}

TEST_F(Transfer, ASinkTakingNothingEndsWithARefusalNotALoop) {
    make("/Other/stuck.bin", pattern(50));
    NqMID* data = mid_of(pattern(50));
    NqContentSource* sources[] = {NqContentSource::CreateFile("/Other/stuck.bin"),
                                  NqContentSource::CreateFromMID(data, "a/b", 0, false)};
    NqMidUnref(data);
    for (NqContentSource* source : sources) {
        RecordSink* sink = new RecordSink;
        sink->perWrite = 0;
        EXPECT_FALSE(source->start(sink));
        EXPECT_EQ(sink->offers, NqContentSource::kMaxEmptyWrites) << "a bounded number of offers";
        EXPECT_EQ(sink->calls().back(), "error -1002");
        EXPECT_EQ(sink->errors, 1);
        EXPECT_EQ(sink->ends, 0);
        source->Release();
        sink->Release();
    }
}

TEST_F(Transfer, AnEmptyFileStartsAndEndsWithoutAWrite) {
    make("/Other/empty.txt", "");
    NqContentSource* source = NqContentSource::CreateFile("/Other/empty.txt");
    RecordSink* sink = new RecordSink;
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->log, (Strings{"start text/plain", "info 0", "end"}));
    source->Release();
    sink->Release();
}

TEST_F(Transfer, MissingVanishedAndShortFilesAreErrors) {
    EXPECT_EQ(NqContentSource::CreateFile("/Other/none.bin"), nullptr);
    EXPECT_EQ(NqContentSource::CreateFile(""), nullptr);
    EXPECT_EQ(NqContentSource::CreateFile(nullptr), nullptr);
    EXPECT_EQ(NqContentSource::CreateFile("/Other"), nullptr) << "a folder is no file";

    make("/Other/gone.bin", "abc");
    NqContentSource* gone = NqContentSource::CreateFile("/Other/gone.bin");
    NqFsDelete("/Other/gone.bin");
    RecordSink* sink = new RecordSink;
    EXPECT_FALSE(gone->start(sink));
    EXPECT_EQ(sink->log, (Strings{"error -1050"}));
    gone->Release();
    sink->Release();

    // The file shrinks under the source after the first chunk: the next read comes short.
    make("/Other/short.bin", pattern(3000));
    NqContentSource* shrinking = NqContentSource::CreateFile("/Other/short.bin");
    sink = new RecordSink;
    sink->chunk = 1000;
    sink->onWrite = [](RecordSink* s) {
        if (s->offers != 1) return;
        int32_t fd = NqFsOpen("/Other/short.bin", 513);
        NqFsWrite(fd, "x", 1);
        NqFsClose(fd);
    };
    EXPECT_FALSE(shrinking->start(sink));
    EXPECT_EQ(sink->calls().back(), "error -1051");
    EXPECT_EQ(sink->errors, 1);
    EXPECT_EQ(sink->ends, 0);
    shrinking->Release();
    sink->Release();
}

TEST_F(Transfer, ARefusedStartOrWriteIsReportedOnce) {
    make("/Other/refuse.bin", pattern(3000));
    RecordSink* sink = new RecordSink;
    sink->accept = false;
    NqContentSource* source = NqContentSource::CreateFile("/Other/refuse.bin");
    EXPECT_FALSE(source->start(sink));
    EXPECT_EQ(sink->log, (Strings{"start -", "error -1002"}));
    sink->Release();
    sink = new RecordSink;
    sink->chunk = 1000;
    sink->refuseAfter = 1000;
    EXPECT_FALSE(source->start(sink));
    EXPECT_EQ(sink->received, pattern(1000));
    EXPECT_EQ(sink->calls().back(), "error -1002");
    EXPECT_EQ(sink->errors, 1);
    source->Release();
    sink->Release();
}

TEST_F(Transfer, BytesWithoutATypeAreRecognisedOrRefusedBeforeTheSinkStarts) {
    const struct {
        std::string bytes;
        const char* type; // nil: not recognised, the sink never started
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n....", 12), "image/png"},
        {"GIF89a......", "image/gif"},
        {std::string("\xFF\xD8\xFF\xE0..", 6), "image/jpeg"},
        {"  <HTML><body>", "text/html"},
        {"<?xml version=\"1.0\"?>\n<wml>", "text/vnd.wap.wml"},
        {"#!AMR\n....", "audio/amr"},
        {"plain words", nullptr},
        {"GIF8", nullptr}, // too short to tell
    };
    for (const auto& c : cases) {
        NqMID* data = mid_of(c.bytes);
        NqContentSource* source = NqContentSource::CreateFromMID(data, (const char*)nullptr, 0, false);
        NqMidUnref(data);
        RecordSink* sink = new RecordSink;
        EXPECT_EQ(source->start(sink), c.type != nullptr) << c.bytes;
        if (c.type) {
            EXPECT_EQ(sink->log.front(), std::string("start ") + c.type);
            EXPECT_EQ(sink->received, c.bytes);
        } else {
            EXPECT_TRUE(sink->log.empty()) << c.bytes;
        }
        source->Release();
        sink->Release();
    }
}

TEST_F(Transfer, TheAsynchronousMemorySourceWritesAChunkATurn) {
    std::string bytes = pattern(2500);
    NqMID* data = mid_of(bytes);
    NqContentSource* source = NqContentSource::CreateFromMID(data, "a/b", 3, false, true, 0);
    NqMidUnref(data);
    RecordSink* sink = new RecordSink;
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{1024})) << "one chunk before the first turn";
    EXPECT_EQ(drain(), 2);
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{1024, 1024, 452}));
    EXPECT_EQ(sink->received, bytes);
    EXPECT_EQ(sink->calls(), (Strings{"start a/b", "info 3", "end"}));
    sink->Release();

    // Cancelled half-way: the sink hears of it; nothing more comes.
    sink = new RecordSink;
    ASSERT_TRUE(source->start(sink));
    source->cancel();
    drain();
    EXPECT_EQ(sink->calls().back(), "error -1002");
    EXPECT_EQ(sink->received.size(), 1024u);
    sink->Release();

    // A sink that takes nothing is offered again a turn later, a bounded number of times.
    sink = new RecordSink;
    sink->perWrite = 0;
    ASSERT_TRUE(source->start(sink));
    EXPECT_EQ(sink->offers, 1);
    EXPECT_EQ(drain(), NqContentSource::kMaxEmptyWrites - 1);
    EXPECT_EQ(sink->calls().back(), "error -1002");
    EXPECT_EQ(sink->errors, 1);
    source->Release();
    sink->Release();
}

TEST_F(Transfer, AResourceSourceWritesTheEntry) {
    std::vector<uint8_t> image = ores_test_image({{5, "image/png", "0123456789"}});
    const NqResImage record{image.data(), uint32_t(image.size())};
    NqResources* res = NqResourceFactory::OpenROM(&record);
    ASSERT_NE(res, nullptr);
    NqContentSource* source = NqContentSource::CreateResource(res, 5);
    ASSERT_NE(source, nullptr);
    RecordSink* sink = new RecordSink;
    sink->perWrite = 3;
    EXPECT_TRUE(source->start(sink));
    EXPECT_EQ(sink->received, "0123456789");
    EXPECT_EQ(sink->calls(), (Strings{"start image/png", "info 0", "end"}));
    EXPECT_EQ(NqContentSource::CreateResource(res, 6), nullptr) << "an id the container lacks";
    source->Release();
    sink->Release();
    res->Release();
}

// --- sinks -----------------------------------------------------------------------------------

class Collect : public NqMemorySink {
  public:
    explicit Collect(std::string* into) : fInto(into) {}
    bool onData(const void* bytes, int32_t length) override {
        fInto->assign(static_cast<const char*>(bytes ? bytes : ""), size_t(length));
        return true;
    }
    std::string* fInto;
};

TEST_F(Transfer, AMemorySinkHandsOverWhatCameAlsoAfterAnError) {
    std::string got = "untouched";
    Collect* sink = new Collect(&got); // its own end or error gives up its reference
    ASSERT_TRUE(sink->startType("a/b"));
    int32_t n = 0;
    std::string bytes = pattern(100);
    ASSERT_TRUE(sink->write(bytes.data(), 60, &n));
    ASSERT_TRUE(sink->write(bytes.data() + 60, 40, &n));
    EXPECT_EQ(n, 40);
    sink->error(kNqErrInterrupted);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(NqContentSink::kDefaultChunkSize, 1024);
}

// The engine's own table answers image/jpeg with the flags of a type it shows, not with the
// image category's; a camera's type of the image category stands for it.
TEST_F(Transfer, AFileSinkMakesAUniqueFileInTheCategorysFirstFolder) {
    NqService_AddDevContent("image/x-camera", kNqCategoryImages);
    std::string names[2];
    for (std::string& name : names) {
        NqFileSink* sink = NqContentSink::CreateFileByName("holiday.jpg", 1);
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(sink->getChunkSize(), 1024);
        EXPECT_STREQ(sink->getFileName(), "") << "no file before the first write";
        NqContentSource* source = NqContentSource::CreateFromBytes("JPEGDATA", 8, "image/x-camera", 0);
        EXPECT_TRUE(source->start(sink));
        name = sink->getFileName();
        made_.push_back(name);
        EXPECT_EQ(name.compare(0, 8, "/Photos/"), 0) << name;
        EXPECT_EQ(contents(name), "JPEGDATA");
        source->Release();
        sink->Release();
        EXPECT_TRUE(exists(name)) << "after its end the file stays";
    }
    EXPECT_NE(names[0], names[1]);
    NqService_RemoveDevContent("image/x-camera");
}

TEST_F(Transfer, AFileSinkReleasedOrFailedBeforeItsEndLeavesNothing) {
    NqFileSink* sink = NqContentSink::CreateFileAtPath("/Other/partial.bin", 0);
    ASSERT_TRUE(sink->startType("a/b"));
    int32_t n;
    ASSERT_TRUE(sink->write("abc", 3, &n));
    ASSERT_TRUE(sink->write("def", 3, &n));
    EXPECT_TRUE(exists("/Other/partial.bin"));
    sink->Release();
    EXPECT_FALSE(exists("/Other/partial.bin"));

    // A write the file layer refuses: the partial file goes, the source reports it once.
    make("/Other/big.bin", pattern(5000));
    NqFileSink* file = NqContentSink::CreateFileAtPath("/Other/copy.bin", 0);
    struct Counting : RecordSink {
        NqFileSink* inner;
        bool write(const void* b, int32_t l, int32_t* w) override { return inner->write(b, l, w); }
        void end() override { inner->end(), RecordSink::end(); }
        void error(int32_t c) override { inner->error(c), RecordSink::error(c); }
    };
    Counting* counting = new Counting;
    counting->inner = file;
    counting->chunk = 1000;
    NqContentSource* source = NqContentSource::CreateFile("/Other/big.bin");
    NqFsHostFailAfterWrites(2);
    EXPECT_FALSE(source->start(counting));
    NqFsHostFailAfterWrites(-1);
    EXPECT_EQ(counting->log, (Strings{"start -", "info 0", "error -1002"}));
    EXPECT_EQ(file->getStatus(), NqFileSink::kWriteFailed);
    EXPECT_FALSE(exists("/Other/copy.bin"));
    source->Release();
    counting->Release();
    file->Release();
    EXPECT_TRUE(exists("/Other/big.bin")) << "the source's file is untouched";
}

TEST_F(Transfer, ASideResourceSinkNeedsAnExistingFile) {
    EXPECT_EQ(NqContentSink::CreateFileResource("/Other/none.txt", kNqFsResourceDescription, 0),
              nullptr);
    make("/Other/described.txt", "body");
    NqFileSink* sink =
        NqContentSink::CreateFileResource("/Other/described.txt", kNqFsResourceDescription, 0);
    ASSERT_NE(sink, nullptr);
    NqContentSource* source = NqContentSource::CreateFromBytes("A holiday", 9, "text/plain", 0);
    EXPECT_TRUE(source->start(sink));
    char text[32] = {};
    int32_t length = int32_t(sizeof text);
    ASSERT_GE(NqFsGetResource("/Other/described.txt", kNqFsResourceDescription, text, &length), 0);
    EXPECT_EQ(std::string(text, size_t(length)), "A holiday");
    EXPECT_EQ(contents("/Other/described.txt"), "body") << "the file itself unchanged";
    // The file goes before the next content: start refuses.
    NqFsDelete("/Other/described.txt");
    EXPECT_FALSE(sink->startType("text/plain"));
    source->Release();
    sink->Release();
}

// --- seekable sources ------------------------------------------------------------------------

TEST_F(Transfer, SeekableSourcesOfTenBytes) {
    const std::string ten = "0123456789";
    make("/Other/ten.bin", ten);
    std::vector<uint8_t> image = ores_test_image({{9, "a/b", ten}});
    const NqResImage record{image.data(), uint32_t(image.size())};
    NqResources* res = NqResourceFactory::OpenROM(&record);
    NqMID* data = mid_of(ten);
    NqSeekableSource* sources[] = {NqSeekableSource::OpenMID(data, "a/b"),
                                   NqSeekableSource::OpenFile("/Other/ten.bin", nullptr, nullptr),
                                   NqSeekableSource::OpenResource(res, 9)};
    NqMidUnref(data);
    const struct {
        char op; // 's' seek, 'r' read
        int32_t a, b;
        int32_t answer;
        const char* bytes; // of a read
    } steps[] = {
        {'s', 4, 0, 4, nullptr},  {'r', 20, 0, 6, "456789"}, {'r', 20, 0, 0, ""},
        {'s', -2, 2, 8, nullptr}, {'s', 0, 3, -1, nullptr},  {'r', 1, 0, 1, "8"},
        {'s', -1, 0, -1, nullptr}, {'s', 11, 0, -1, nullptr}, {'s', 1, 2, -1, nullptr},
        {'s', -10, 1, -1, nullptr}, {'s', -9, 1, 0, nullptr}, {'r', 3, 0, 3, "012"},
        {'s', 0, 2, 10, nullptr}, {'r', 5, 0, 0, ""},        {'s', 2, -1, -1, nullptr},
    };
    for (NqSeekableSource* s : sources) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getSize(), 10);
        int i = 0;
        for (const auto& step : steps) {
            if (step.op == 's') {
                EXPECT_EQ(s->seek(step.a, step.b), step.answer) << "step " << i;
            } else {
                char buffer[32];
                memset(buffer, '#', sizeof buffer);
                EXPECT_EQ(s->read(buffer, step.a), step.answer) << "step " << i;
                EXPECT_EQ(std::string(buffer, size_t(step.answer)), step.bytes) << "step " << i;
                EXPECT_EQ(buffer[step.answer], '#') << "nothing copied past the count";
                EXPECT_EQ(buffer[step.a], '#') << "nothing copied past the length";
            }
            i++;
        }
        EXPECT_EQ(s->tell(), 10);
        s->Release();
    }
    res->Release();
}

TEST_F(Transfer, SeekableSourcesTypesListenersAndTheCInterface) {
    make("/Other/pic.png", "xyz");
    NqSeekableSource* file = NqSeekableSource::OpenFile("/Other/pic.png", nullptr, nullptr);
    NqString type;
    file->getMimeType(&type);
    EXPECT_STREQ(type.text(), "image/png") << "the extension's type";
    NqSeekableSource* given = NqSeekableSource::OpenFile("/Other/pic.png", nullptr, "x/y");
    given->getMimeType(&type);
    EXPECT_STREQ(type.text(), "x/y");
    EXPECT_EQ(NqSeekableSource::OpenFile("/Other/none.png", nullptr, nullptr), nullptr);
    EXPECT_EQ(NqSeekableSource::OpenMID(nullptr, nullptr), nullptr);

    int calls = 0;
    NqSeekableSourceSetCallback(
        file, [](NqSeekableSource*, void* v) { ++*static_cast<int*>(v); }, &calls);
    EXPECT_EQ(calls, 2) << "complete from begin, then again from setListener";
    EXPECT_TRUE(file->getFlags() & NqSeekableSource::kComplete);
    char text[8];
    NqSeekableSourceMimeType(given, text, int32_t(sizeof text));
    EXPECT_STREQ(text, "x/y");
    char buffer[4] = {};
    EXPECT_EQ(NqSeekableSourceRead(given, buffer, 4), 3);
    EXPECT_EQ(NqSeekableSourceTell(given), 3);
    EXPECT_EQ(NqSeekableSourceSeek(given, 1, 0), 1);
    EXPECT_EQ(NqSeekableSourceSize(given), 3);
    NqSeekableSourceClose(given);
    NqSeekableSourceClose(file);
}

// --- the URL fetch's network events ------------------------------------------------------------

class Fetch : public Transfer {
  protected:
    void SetUp() override {
        Transfer::SetUp();
        sink = new RecordSink;
        model = new NqHTTPRequest;
        fetch = new NqURLFetch(sink, *model, 0, false);
    }
    void TearDown() override {
        if (fetch) fetch->Release();
        model->Release();
        sink->Release();
        Transfer::TearDown();
    }
    void send(NqNetworkEvent&& e) { NqEvent::SendTo(&e, fetch->getSinkID()); }
    RecordSink* sink;
    NqHTTPRequest* model;
    NqURLFetch* fetch;
};

TEST_F(Fetch, StartDataAndEndReachTheSinkWithPartialWritesResumed) {
    sink->perWrite = 100;
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, "text/plain");
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 200, headers, 0, fetch));
    MimeHeaderFree(headers);
    NqMID* data = mid_of(pattern(300));
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeData, data, 0, fetch));
    NqMidUnref(data);
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, 0, fetch));
    EXPECT_EQ(sink->offered(), (std::vector<int32_t>{300, 200, 100}));
    EXPECT_EQ(sink->received, pattern(300));
    EXPECT_EQ(sink->calls(), (Strings{"start text/plain", "info 200", "info 200", "end"}));
    EXPECT_TRUE(fetch->stopped());
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeInterrupt, 0, fetch));
    EXPECT_EQ(sink->calls().back(), "end") << "nothing after the end";
}

TEST_F(Fetch, InterruptsAndErrorsEndInTheSinksError) {
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeInterrupt, 0, fetch));
    EXPECT_EQ(sink->calls(), (Strings{"error 27"}));

    const struct {
        int32_t status;
        int32_t answer;
        Strings calls;
    } cases[] = {
        {12, NqContentSink::kStatusFail, {"status 12", "error -1000"}},
        {404, NqContentSink::kStatusFail, {"status 404", "error 404"}},
        {0x800C, NqContentSink::kStatusFail, {"status 32780", "error -1000"}},
    };
    for (const auto& c : cases) {
        fetch->Release();
        sink->Release();
        sink = new RecordSink;
        sink->statusAnswer = c.answer;
        fetch = new NqURLFetch(sink, *model, 0, false);
        send(NqNetworkEvent(NqNetworkEvent::kNetTypeError, c.status, nullptr, nullptr, 0, fetch));
        EXPECT_EQ(sink->calls(), c.calls) << c.status;
        EXPECT_EQ(sink->errors, 1);
    }
}

TEST_F(Fetch, ASinkRefusingTheStartOrDataStopsTheFetch) {
    sink->accept = false;
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 200, nullptr, 0, fetch));
    EXPECT_EQ(sink->calls(), (Strings{"start -", "error -1002"}));
    NqMID* data = mid_of("abc");
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeData, data, 0, fetch));
    NqMidUnref(data);
    EXPECT_TRUE(sink->received.empty()) << "no data after the refusal";
    // A fetch released before its end tells its sink once.
    fetch->Release();
    fetch = nullptr;
    EXPECT_EQ(sink->errors, 1);
}

TEST_F(Fetch, AFetchReleasedUnderWayTellsItsSink) {
    send(NqNetworkEvent(NqNetworkEvent::kNetTypeStart, 200, nullptr, 0, fetch));
    fetch->Release();
    fetch = nullptr;
    EXPECT_EQ(sink->calls(), (Strings{"start -", "error -1002"}));
}

} // namespace
