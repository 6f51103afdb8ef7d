// The OTA download: its sink's components, its user interface, the install statuses and
// notification texts, and the handler's states on descriptors that need no network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/core/nq_download.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/download/ota/nq_ota_handler.h"
#include "browser/framework/download/ota/nq_ota_sink.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "tests/browser/download/download_fixture.h"

namespace {

class Ota : public DownloadSuite {
  protected:
    void TearDown() override {
        NqOtaSetDeviceHooks(nullptr);
        NqOtaDownloadHandler::SetStateProc(nullptr);
        DownloadSuite::TearDown();
    }
    // The download events the log sink received: (code, value).
    static std::vector<std::pair<int32_t, int32_t>> events(uint32_t sink) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Delivery& d : deliveries())
            if (d.sink == sink && d.type == NqDownloadEvent::Type())
                out.push_back({d.fast16, int32_t(d.fast32)});
        return out;
    }
    static std::string text(NqMID* mid) {
        if (!mid) return "<none>";
        std::string s(static_cast<const char*>(NqMidLock(mid)), size_t(NqMidGetSize(mid)));
        NqMidUnlock(mid);
        return s;
    }
};

TEST_F(Ota, ADescriptorIsRefusedPast30720Bytes) {
    LogSink* handler = new LogSink;
    struct Case {
        const char* length;
        int32_t bytes;
        bool started;
        std::vector<std::pair<int32_t, int32_t>> events;
    } cases[] = {
        {"30720", 30720, true, {{0, 0}}},
        {"30721", 0, false, {{0, kNqErrLocalFailure}}},
        {nullptr, 30721, true, {{0, kNqErrNoMemory}}}, // no Content-Length: counted as it comes
        {"10", 30721, true, {{0, kNqErrNoMemory}}},    // a length that lies
    };
    for (const Case& c : cases) {
        deliveries().clear();
        NqOtaSink* sink = new NqOtaSink(handler->getSinkID());
        sink->setComponent(NqOtaSink::kDescriptor);
        MimeHeaderList* h = headers("application/vnd.oma.dd+xml", c.length);
        bool started = sink->start(h, nullptr);
        MimeHeaderFree(h);
        EXPECT_EQ(started, c.started) << c.length;
        if (started) {
            std::string bytes(size_t(c.bytes), 'x');
            int32_t written = 0;
            bool ok = true;
            for (int32_t at = 0; ok && at < c.bytes; at += 1024) {
                int32_t n = c.bytes - at < 1024 ? c.bytes - at : 1024;
                ok = sink->write(bytes.data() + at, n, &written);
            }
            if (ok) sink->end();
        }
        drain();
        EXPECT_EQ(events(handler->getSinkID()), c.events) << (c.length ? c.length : "none");
        EXPECT_EQ(sink->received(NqOtaSink::kDescriptor), c.events[0].second == 0);
        sink->Release();
    }
    handler->Release();
}

TEST_F(Ota, AnIso88591DescriptorIsConvertedToUtf8) {
    LogSink* handler = new LogSink;
    struct Case {
        const char* type;
        const char* bytes;
        const char* want; // nil: the descriptor fails
    } cases[] = {
        {"application/vnd.oma.dd+xml; charset=iso-8859-1", "<name>Caf\xe9</name>",
         "<name>Caf\xc3\xa9</name>"},
        {"application/vnd.oma.dd+xml;charset=\"ISO-8859-1\"", "\xc0\xff", "\xc3\x80\xc3\xbf"},
        {"application/vnd.oma.dd+xml", "<name>Caf\xc3\xa9</name>", "<name>Caf\xc3\xa9</name>"},
        {"application/vnd.oma.dd+xml; charset=x-unknown", "abc", nullptr},
    };
    for (const Case& c : cases) {
        deliveries().clear();
        NqOtaSink* sink = new NqOtaSink(handler->getSinkID());
        sink->setComponent(NqOtaSink::kDescriptor);
        EXPECT_TRUE(sink->startType(c.type));
        int32_t written = 0;
        EXPECT_TRUE(sink->write(c.bytes, int32_t(strlen(c.bytes)), &written));
        sink->end();
        drain();
        if (c.want) {
            EXPECT_EQ(text(sink->descriptorText()), c.want) << c.type;
        } else {
            EXPECT_EQ(sink->descriptorText(), nullptr) << c.type;
            EXPECT_EQ(events(handler->getSinkID()),
                      (std::vector<std::pair<int32_t, int32_t>>{{0, kNqErrLocalFailure}}));
        }
        sink->Release();
    }
    handler->Release();
}

TEST_F(Ota, TheObjectGoesThroughATemporaryFileThatAReleaseDeletesBeforeTheInstall) {
    LogSink* handler = new LogSink;
    std::string kept;
    for (bool install : {false, true}) {
        NqOtaSink* sink = new NqOtaSink(handler->getSinkID());
        sink->setComponent(NqOtaSink::kObject);
        ASSERT_TRUE(sink->startType("image/png"));
        std::string temp = sink->path();
        EXPECT_EQ(temp.compare(0, 10, "/tmp/nqota"), 0) << temp;
        int32_t written = 0;
        EXPECT_TRUE(sink->write("PNGDATA", 7, &written));
        sink->end();
        EXPECT_TRUE(exists(temp));
        EXPECT_EQ(sink->getObjectSize(), 7);
        if (install) {
            EXPECT_EQ(sink->install("/Photos/kept.png", false), 0);
            EXPECT_FALSE(exists(temp));
            made_.push_back("/Photos/kept.png");
        }
        sink->Release();
        EXPECT_FALSE(exists(temp));
        if (install) kept = contents("/Photos/kept.png");
    }
    EXPECT_EQ(kept, "PNGDATA");
    handler->Release();
}

// The sink as a transfer from the descriptor's URL leaves it.
class FromURL : public NqOtaSink {
  public:
    FromURL(uint32_t handler, const char* url) : NqOtaSink(handler) {
        NqMID* mid = NqMidFromCString(url, kNqMemSeverityFatal);
        setURL(mid);
        NqMidUnref(mid);
    }
};

TEST_F(Ota, TheInstalledObjectKeepsItsDescriptorWithItsURLOnce) {
    LogSink* handler = new LogSink;
    NqOtaSink* sink = new FromURL(handler->getSinkID(), "http://h/pic.dd");
    sink->setComponent(NqOtaSink::kDescriptor);
    ASSERT_TRUE(sink->startType("application/vnd.oma.dd+xml"));
    const char* dd = "<media/>\r\nKlvn-Descriptor-Url:http://elsewhere/\r\n";
    int32_t written = 0;
    ASSERT_TRUE(sink->write(dd, int32_t(strlen(dd)), &written));
    sink->end();
    sink->setComponent(NqOtaSink::kObject);
    ASSERT_TRUE(sink->startType("image/png"));
    ASSERT_TRUE(sink->write("PNG", 3, &written));
    sink->end();
    sink->setComponent(NqOtaSink::kIcon);
    ASSERT_TRUE(sink->startType("image/png"));
    ASSERT_TRUE(sink->write("ICON", 4, &written));
    sink->end();
    ASSERT_EQ(sink->install("/Photos/pic.png", false), 0);
    made_.push_back("/Photos/pic.png");
    drain();
    EXPECT_EQ(events(handler->getSinkID()),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {0, 0}}));
    sink->Release();
    EXPECT_EQ(contents("/Photos/pic.png"), "PNG");
    char buffer[256];
    int32_t length = int32_t(sizeof buffer);
    ASSERT_GE(NqFsGetResource("/Photos/pic.png", kNqFsResourceDescription, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, size_t(length)), "<media/>\r\nKlvn-Descriptor-Url:http://h/pic.dd\r\n");
    length = int32_t(sizeof buffer);
    ASSERT_GE(NqFsGetResource("/Photos/pic.png", kNqFsResourceIcon, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, size_t(length)), "ICON");
    handler->Release();
}

TEST_F(Ota, TheSinkRetriesOnlyWhatItMay) {
    NqOtaSink* sink = new NqOtaSink(0);
    struct Case {
        int32_t component, status, answer;
    } cases[] = {
        {NqOtaSink::kNotify, 401, NqContentSink::kStatusRetry},
        {NqOtaSink::kNotify, 500, NqContentSink::kStatusFail},
        {NqOtaSink::kNotify, 27, NqContentSink::kStatusFail},
        {NqOtaSink::kIcon, 27, NqContentSink::kStatusFail},
        {NqOtaSink::kObject, 27, NqContentSink::kStatusRetry},
        {NqOtaSink::kObject, 404, NqContentSink::kStatusFail},
        {NqOtaSink::kDescriptor, 12, NqContentSink::kStatusRetry},
    };
    for (const Case& c : cases) {
        sink->setComponent(c.component);
        EXPECT_EQ(sink->onStatus(c.status), c.answer) << c.component << " " << c.status;
    }
    sink->Release();
}

TEST_F(Ota, OneDialogAtATimeAndNothingOnceClosed) {
    question_answer() = -1;
    NqOtaUI ui(1234);
    ui.showStatusNotice(11);
    ASSERT_EQ(shown_dialogs().size(), 1u);
    EXPECT_EQ(shown_dialogs()[0].text, "Unable to save object");
    EXPECT_EQ(ui.status(), 11);
    EXPECT_TRUE(ui.awaiting());
    ui.showUnsupportedType(9, "audio/x-none");
    ASSERT_EQ(shown_dialogs().size(), 2u);
    EXPECT_EQ(shown_dialogs()[1].text, "Content Type audio/x-none is not supported");
    // The first was closed before the second was shown.
    EXPECT_EQ(closed_dialogs(), std::vector<uint32_t>{shown_dialogs()[0].id});
    ui.showVerifying();
    EXPECT_FALSE(ui.awaiting());
    ui.showDuplicate(2, 7); // no such comparison: nothing shown
    EXPECT_EQ(shown_dialogs().size(), 3u);
    ui.setClosed();
    ui.showNotice(1);
    ui.showDetails(2);
    ui.showCompletion("Photos", false, "a.png", 3);
    EXPECT_EQ(shown_dialogs().size(), 3u);
    struct Case {
        int32_t status;
        const char* text;
    } strings[] = {{0, "Unable to complete download."}, {1, "Not enough memory to complete download."},
                   {4, "Unable to install. Invalid object"}, {7, "Unable to install. Invalid descriptor"},
                   {9, "Unable to install. Object is not supported by this device"},
                   {12, "Cancelling download. Server is untrusted"},
                   {13, "Unable to install. Server could not be notified"},
                   {20, "Unable to complete download."}};
    for (const Case& c : strings)
        EXPECT_STREQ(NqDownloadString(NqOtaUI::StatusString(c.status)), c.text) << c.status;
}

// The signer's question: string 28 with an empty name, the certificate shown with it, an
// answer awaited and the status kept for a refusal; nothing once closed.
TEST_F(Ota, TheSignerQuestionShowsItsCertificate) {
    question_answer() = -1;
    NqOtaUI ui(1234);
    NqCommonDialog::Certificate cert{3,      "01",   "sha1WithRSA", "CN=Root",
                                     "2026", "2027", "CN=Games Inc"};
    ui.showSigner(12, &cert);
    ASSERT_EQ(shown_dialogs().size(), 1u);
    EXPECT_EQ(shown_dialogs()[0].op, int32_t(NqOtaUI::kSigner));
    EXPECT_EQ(shown_dialogs()[0].text, "Do you want to install application signed by ");
    EXPECT_EQ(shown_dialogs()[0].subject, "CN=Games Inc");
    EXPECT_TRUE(ui.awaiting());
    EXPECT_EQ(ui.status(), 12);
    ui.showNotTrusted(12);
    EXPECT_EQ(closed_dialogs(), std::vector<uint32_t>{shown_dialogs()[0].id});
    ASSERT_EQ(shown_dialogs().size(), 2u);
    EXPECT_EQ(shown_dialogs()[1].text, "Content is not trusted");
    EXPECT_EQ(shown_dialogs()[1].subject, "");
    ui.setClosed();
    ui.showSigner(12, &cert);
    EXPECT_EQ(shown_dialogs().size(), 2u);
}

TEST_F(Ota, StatusLinesAndTheErrorMap) {
    struct Line {
        int32_t status;
        const char* line;
    } lines[] = {{0, "900 Success"}, {16, "906 Invalid Descriptor"}, {6, "906 Invalid Descriptor"},
                 {20, "903 Loss of Service"}, {11, "901 Insufficient Memory"},
                 {2, "902 User Cancelled"}, {5, "905 Attribute Mismatch"},
                 {7, "951 Invalid DDVersion"}, {12, "953 Non-Acceptable Content"},
                 {10, "954 Loader Error"}, {13, "903 Loss of Service"}};
    for (const Line& l : lines) EXPECT_STREQ(NqOtaStatusLine(l.status), l.line) << l.status;
    struct Map {
        int32_t error, status;
    } map[] = {{401, 3}, {407, 3}, {404, 10}, {400, 10}, {599, 10}, {26, 15}, {27, 14}, {25, 14},
               {1, 14}, {99, 14}, {-1002, 2}, {-1052, 1}, {-1000, 1}, {0, 3}, {600, 3}};
    for (const Map& m : map) EXPECT_EQ(NqOtaStatusOfError(m.error), m.status) << m.error;
}

const char* g_message;
int32_t message_hook(int32_t, char* out, int32_t size) {
    if (!g_message) return 0;
    int32_t n = int32_t(strlen(g_message));
    if (out && size > n) memcpy(out, g_message, size_t(n));
    return n;
}
int32_t g_duplicate;
int32_t duplicate_hook(NqDescriptor*, NqString* path) {
    path->set("/Photos/old.png");
    return g_duplicate;
}
const NqOtaDeviceHooks kHooks = {duplicate_hook, message_hook};

TEST_F(Ota, NotificationTextsRetriesAndTheDuplicateCheck) {
    NqMID* url = NqMidFromCString("http://host/a.dd", kNqMemSeverityFatal);
    NqOMAHandler* h = new NqOMAHandler(url);
    NqOtaSetDeviceHooks(&kHooks);
    struct Case {
        const char* message;
        int32_t status;
        const char* text;
    } cases[] = {{nullptr, 0, "900 Success"}, {"KLVN_NO_MSG:word", 0, "word"},
                 {"klvn_no_msg:Word", 16, "Word"}, {"KLVN_NO_MSG:", 0, "900 SuccessKLVN_NO_MSG:"},
                 {" extra", 6, "906 Invalid Descriptor extra"}};
    for (const Case& c : cases) {
        g_message = c.message;
        NqMID* t = h->getInstallNotifyText(c.status);
        EXPECT_EQ(text(t), c.text) << (c.message ? c.message : "none");
        NqMidUnref(t);
    }
    g_message = nullptr;
    // Two network failures of the notification are retried, the third fails with 13.
    bool retry = false;
    EXPECT_EQ(h->reportResult(14, nullptr, &retry), 0);
    EXPECT_TRUE(retry);
    EXPECT_EQ(h->reportResult(14, nullptr, &retry), 0);
    EXPECT_TRUE(retry);
    EXPECT_EQ(h->reportResult(14, nullptr, &retry), 13);
    EXPECT_FALSE(retry);
    EXPECT_EQ(h->reportResult(10, nullptr, &retry), 13);
    EXPECT_EQ(h->reportResult(15, nullptr, &retry), 0);
    // The duplicate query: an older installed version is replaced (mode 1) after a question.
    question_answer() = -1;
    NqString path;
    int32_t mode = 2;
    g_duplicate = 0;
    EXPECT_EQ(h->verifyDupVersion(&path, &mode), 0);
    EXPECT_EQ(mode, 2);
    g_duplicate = kOtaStsOlder;
    EXPECT_EQ(h->verifyDupVersion(&path, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_STREQ(path.text(), "/Photos/old.png");
    ASSERT_FALSE(shown_dialogs().empty());
    EXPECT_EQ(shown_dialogs().back().text, "An older version already exists.");
    g_duplicate = 9;
    EXPECT_EQ(h->verifyDupVersion(&path, &mode), 9);
    h->ui()->close();
    h->finish();
    h->Release();
    NqMidUnref(url);
}

// An OTA handler that keeps every default.
class PlainHandler : public NqOtaDownloadHandler {
  public:
    explicit PlainHandler(NqMID* url) : NqOtaDownloadHandler(url, 5) {}
    NqDescriptor* createDescriptor(NqMID*, MimeHeaderList*, NqMID*) override { return nullptr; }
    NqMID* getInstallNotifyText(int32_t) override { return nullptr; }
};

TEST_F(Ota, TheDefaultDuplicateCheckAnswersTwo) {
    NqMID* url = NqMidFromCString("http://host/a.dd", kNqMemSeverityFatal);
    PlainHandler* h = new PlainHandler(url);
    NqString path;
    int32_t mode = 77;
    EXPECT_EQ(h->verifyDupVersion(&path, &mode), 0);
    EXPECT_EQ(mode, 2);
    bool retry = true;
    EXPECT_EQ(h->reportResult(14, nullptr, &retry), 0);
    EXPECT_FALSE(retry);
    h->finish();
    h->Release();
    NqMidUnref(url);
}

std::vector<int32_t>& seen_states() {
    static std::vector<int32_t> log;
    return log;
}
void watch(NqOtaDownloadHandler*, int32_t state) {
    seen_states().push_back(state);
}

std::string dd(const std::string& body) {
    return "<media><type>image/png</type><size>7</size><name>Pic</name>" + body + "</media>";
}

// Feeds a descriptor into a new OMA handler as the download sink would.
NqOMAHandler* feed(const std::string& descriptor) {
    NqMID* url = NqMidFromCString("http://127.0.0.1:9/a.dd", kNqMemSeverityFatal);
    NqOMAHandler* h = static_cast<NqOMAHandler*>(
        NqDownloadHandler::Create(url, "application/vnd.oma.dd+xml"));
    NqMidUnref(url);
    NqOtaSink* sink = h->sink();
    sink->startType("application/vnd.oma.dd+xml");
    int32_t written = 0;
    sink->write(descriptor.data(), int32_t(descriptor.size()), &written);
    sink->end();
    return h;
}

int32_t temporary_files() {
    NqCategory* it = NqCategory::Create(NqCategoryFilter{0, 2 | 16 | 8 | 32}, "/tmp");
    int32_t n = 0;
    NqString path;
    while (it && it->nextEntry(&path, nullptr))
        if (strstr(path.text(), "nqota")) n++;
    if (it) NqCategory::Destroy(it);
    return n;
}

TEST_F(Ota, AnInvalidDescriptorNeverFetchesTheObject) {
    NqOtaDownloadHandler::SetStateProc(watch);
    struct Case {
        const char* what;
        std::string descriptor;
        int32_t status;
    } cases[] = {
        {"DDVersion 2.0", dd("<objectURI>o.png</objectURI><DDVersion>2.0</DDVersion>"), 7},
        {"no objectURI", dd(""), 6},
        {"a local object", dd("<objectURI>file:///sys/x</objectURI>"), 6},
        {"not XML at all", "garbage", 6},
    };
    for (const Case& c : cases) {
        seen_states().clear();
        shown_dialogs().clear();
        NqOMAHandler* h = feed(c.descriptor); // the test holds the factory's reference
        drain();
        EXPECT_EQ(seen_states(), (std::vector<int32_t>{1, 24, 23})) << c.what;
        EXPECT_EQ(h->status(), c.status) << c.what;
        ASSERT_FALSE(shown_dialogs().empty()) << c.what;
        EXPECT_EQ(shown_dialogs().back().op, NqOtaUI::kStatusNotice) << c.what;
        EXPECT_EQ(NqDownloadService_SinkCount(), 1) << c.what; // only the test's reference
        h->Release();
        EXPECT_EQ(NqDownloadService_SinkCount(), 0) << c.what;
    }
}

// An object larger than the volume's free space is never fetched: status 1 with its notice;
// one that fits goes on to the object's fetch, and so does one when the volume cannot say.
TEST_F(Ota, AnObjectThatCannotFitIsNotFetched) {
    NqOtaDownloadHandler::SetStateProc(watch);
    struct Case {
        int64_t free;
        bool fetched;
    } cases[] = {{6, false}, {7, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        NqFsHostSetFreeSpace(c.free);
        seen_states().clear();
        shown_dialogs().clear();
        question_answer() = 0;
        NqOMAHandler* h = feed(dd("<objectURI>http://127.0.0.1:9/o.png</objectURI>"));
        while (h->state() != 12 && h->state() != 23 && NqEvent_DispatchOne()) {
        }
        bool fetched = std::count(seen_states().begin(), seen_states().end(), 12) > 0;
        EXPECT_EQ(fetched, c.fetched) << ::testing::PrintToString(seen_states());
        if (!c.fetched) {
            EXPECT_EQ(seen_states(), (std::vector<int32_t>{1, 2, 3, 24, 23}));
            EXPECT_EQ(h->status(), 1);
            ASSERT_FALSE(shown_dialogs().empty());
            EXPECT_EQ(shown_dialogs().back().text, "Not enough memory to complete download.");
            // No storage of the picture category has room: the storage notice, whose OK
            // fails the download.
            EXPECT_EQ(shown_dialogs().back().op, NqOtaUI::kStorage);
        }
        NqDownloadServiceBroadcast();
        drain();
        h->Release();
    }
    NqFsHostSetFreeSpace(1 << 20);
}

TEST_F(Ota, StoppingAllDownloadsDuringTheObjectFetchEndsTheHandlerWithoutAReport) {
    // The download reaches the URL source weakly: this program links it through this call.
    NqContentSource* probe = NqContentSource::CreateURL("http://127.0.0.1:9/", (const char*)nullptr,
                                                        0, nullptr, 0);
    ASSERT_NE(probe, nullptr);
    probe->Release();
    NqOtaDownloadHandler::SetStateProc(watch);
    seen_states().clear();
    // The object's server is on a port where nothing answers: the fetch is stopped first.
    NqOMAHandler* h = feed(dd("<objectURI>http://127.0.0.1:9/o.png</objectURI>"
                              "<installNotifyURI>/n</installNotifyURI>"));
    while (h->state() != 12 && NqEvent_DispatchOne()) {
    }
    ASSERT_EQ(h->state(), 12);
    NqDownloadServiceBroadcast();
    drain();
    EXPECT_EQ(seen_states().back(), 23);
    EXPECT_EQ(std::count(seen_states().begin(), seen_states().end(), 24), 0) << ::testing::PrintToString(seen_states()) << h->status();
    EXPECT_EQ(std::count(seen_states().begin(), seen_states().end(), 20), 0);
    EXPECT_EQ(NqTransfer::Count(), 0);
    EXPECT_EQ(temporary_files(), 0);
    h->Release();
    EXPECT_EQ(NqDownloadService_SinkCount(), 0);
}

// The folder pickers asked for: the roles and the two labels; the answer goes back with the
// pick the test chose (nil: none).
struct PickAsked {
    uint32_t roles;
    std::string select, here;
};
std::vector<PickAsked>& picks_asked() {
    static std::vector<PickAsked> log;
    return log;
}
const char* g_pick = nullptr;
void record_pick(NqEvent* answer, uint32_t roles, const char* select, const char* here) {
    picks_asked().push_back({roles, select ? select : "", here ? here : ""});
    if (g_pick) NqFinderPicker::SetPick(answer, g_pick);
    NqEvent::Post(answer);
}
const NqOtaDialogs kRecordedPicks = {record_dialog, record_close, record_pick};

// The folder picker: asked for the type's roles with "Save" and "Save here...", waiting for
// the pick; never while another answer is awaited, nothing once closed. Without a table of
// its own it is the finder's folder pick with the two labels as its select verb.
TEST_F(Ota, TheFolderPickerAsksForAFolderForTheTypeWithTheSaveLabels) {
    NqOtaSetDialogs(&kRecordedPicks);
    picks_asked().clear();
    g_pick = nullptr;
    question_answer() = -1;
    NqOtaUI ui(1234);
    ui.showNotice(1);
    ASSERT_EQ(shown_dialogs().size(), 1u);
    ui.stopWaiting();
    ui.showFolderPicker(new NqDownloadEvent(NqDownloadEvent::kFolderPicked, 1234), "image/png");
    ASSERT_EQ(picks_asked().size(), 1u);
    EXPECT_EQ(picks_asked()[0].roles, NqService::GetContentTypeFlags("image/png"));
    EXPECT_EQ(picks_asked()[0].select, "Save");
    EXPECT_EQ(picks_asked()[0].here, "Save here...");
    EXPECT_TRUE(ui.awaiting());
    EXPECT_EQ(closed_dialogs(), std::vector<uint32_t>{shown_dialogs()[0].id})
        << "the notice went first";
    uint32_t before = DevAssertCount();
    ui.showFolderPicker(new NqDownloadEvent(NqDownloadEvent::kFolderPicked, 1234), "image/png");
    EXPECT_EQ(DevAssertCount(), before + 1) << "asked again while waiting";
    ui.close();
    ui.setClosed();
    ui.showFolderPicker(new NqDownloadEvent(NqDownloadEvent::kFolderPicked, 1234), "image/png");
    EXPECT_EQ(picks_asked().size(), 2u) << "nothing once closed";
    drain();

    // The finder's picker: a folder pick whose select verb holds the two labels.
    NqOtaSetDialogs(&kRecordedDialogs);
    NqEventHandler::Unregister("picker-files", NqEventHandler::kGlobal_Search);
    static int32_t pickType;
    static std::string labels;
    pickType = -1;
    labels.clear();
    ASSERT_TRUE(NqService::RegisterProc(
        "picker-files", [](uint16_t, const char*, NqEvent* response, int32_t*, NqEvent* request) {
            pickType = NqFinderPicker::GetPickType(request);
            auto* verb = static_cast<NqStringPairRef*>(NqFinderPicker::GetSelectVerb(request));
            if (verb) labels = std::string(verb->fFirst.text()) + "|" + verb->fSecond.text();
            delete response;
            return true;
        }));
    NqOtaUI plain(1234);
    plain.showFolderPicker(new NqDownloadEvent(NqDownloadEvent::kFolderPicked, 1234), "image/png");
    drain();
    EXPECT_EQ(pickType, int32_t(NqFinderPicker::kRolePick));
    EXPECT_EQ(labels, "Save|Save here...");
    NqEventHandler::Unregister("picker-files", NqEventHandler::kGlobal_Search);
}

std::vector<std::pair<int32_t, std::string>>& seen_paths() {
    static std::vector<std::pair<int32_t, std::string>> log;
    return log;
}
void watch_paths(NqOtaDownloadHandler* h, int32_t state) {
    seen_paths().push_back({state, h->installedPath()});
}

// The folder the user picks (download event 2) is where the object goes, under a new unique
// name for the descriptor's name and type; a pick that leaves the suite's files, or none, keeps
// the category's folder.
TEST_F(Ota, APickedFolderIsWhereTheObjectGoes) {
    NqOtaSetDialogs(&kRecordedPicks);
    NqOtaDownloadHandler::SetStateProc(watch_paths);
    // Folders of the file layer are there through their files.
    for (const char* f : {"/Photos/picked/kept.png", "/Photos/also/kept.png"}) {
        int32_t fd = NqFsOpen(f, kNqFsWriteOnly | kNqFsCreate, 0);
        ASSERT_GE(fd, 0) << f;
        NqFsClose(fd);
    }
    struct Case {
        const char* pick;
        const char* folder; // where the path made after the pick lies (nil: none made)
    } cases[] = {
        {"file:/Photos/picked", "/Photos/picked/"},
        {"cat:/Photos/also", "/Photos/also/"},
        {"file:/Photos/../../etc", nullptr},
        {"cat:/Photos/%2e%2e/x", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick ? c.pick : "no pick");
        seen_paths().clear();
        g_pick = c.pick;
        question_answer() = -1; // the details wait: the user opens the picker instead
        NqOMAHandler* h = feed(dd("<objectURI>http://127.0.0.1:9/o.png</objectURI>"));
        while (h->state() != 9 && NqEvent_DispatchOne()) {
        }
        ASSERT_EQ(h->state(), 9);
        ASSERT_TRUE(h->ui()->awaiting());
        h->ui()->close();
        h->ui()->showFolderPicker(
            new NqDownloadEvent(NqDownloadEvent::kFolderPicked, h->getSinkID()), "image/png");
        while (h->state() == 9 && NqEvent_DispatchOne()) {
        }
        // The state after the details (the object's fetch) has the path made in the picked
        // folder.
        ASSERT_FALSE(seen_paths().empty());
        auto after = std::find_if(seen_paths().begin(), seen_paths().end(),
                                  [](const auto& p) { return p.first == 12; });
        ASSERT_NE(after, seen_paths().end());
        if (c.folder) {
            EXPECT_EQ(after->second.rfind(c.folder, 0), 0u) << after->second;
            EXPECT_EQ(after->second.substr(after->second.size() - 4), ".png") << after->second;
        } else {
            EXPECT_EQ(after->second, "");
        }
        NqDownloadServiceBroadcast();
        drain();
        EXPECT_EQ(h->state(), 23);
        h->Release();
    }
    g_pick = nullptr;
    NqFsDelete("/Photos/picked/kept.png");
    NqFsDelete("/Photos/also/kept.png");
}

} // namespace

namespace {

// A device install hook that goes on in the background: the calls it saw, and what it answers
// each time (the last answer repeats).
struct InstallCall {
    std::string object, installed, type;
    uint32_t flags;
};
std::vector<InstallCall>& install_calls() {
    static std::vector<InstallCall> log;
    return log;
}
std::vector<int32_t>& install_answers() {
    static std::vector<int32_t> answers;
    return answers;
}
int32_t background_install(const char* object, const char* installed, const char* type,
                           uint32_t flags, char finalPath[256]) {
    install_calls().push_back(
        {object ? object : "", installed ? installed : "<nil>", type ? type : "", flags});
    size_t n = install_calls().size();
    std::snprintf(finalPath, 256, "/Photos/hooked%zu.png", n);
    NqFsRename(object, finalPath); // the move the device finishes later
    const std::vector<int32_t>& a = install_answers();
    return a.empty() ? 0 : a[std::min(n, a.size()) - 1];
}
const NqOtaDeviceHooks kBackgroundInstall = {nullptr, nullptr, background_install};

// The handler's object as a fetch would have brought it, while the details wait.
NqOMAHandler* fed_to_the_install() {
    question_answer() = -1;
    NqOMAHandler* h = feed(dd("<objectURI>http://127.0.0.1:9/o.png</objectURI>"));
    while (h->state() != 9 && NqEvent_DispatchOne()) {
    }
    NqOtaSink* sink = h->sink();
    sink->setComponent(NqOtaSink::kObject);
    MimeHeaderList* headers = MimeHeaderNew();
    MimeHeaderSetString(headers, kHeaderContentType, "image/png");
    sink->start(headers, nullptr);
    MimeHeaderFree(headers);
    int32_t written = 0;
    sink->write("PNGDATA", 7, &written);
    sink->end();
    while (NqEvent_DispatchOne()) {
    }
    question_answer() = 0;
    NqEvent* yes = new NqEvent(NqCommonDialog::EventType(), h->getSinkID());
    yes->setFast16(0);
    NqEvent::Post(yes);
    return h;
}

} // namespace

// An install the device finishes in the background: "Processing" until download event 3, then
// on to the completion with the device's path; a failure tries another path once more and
// then fails with the failure's status, leaving no temporary file.
TEST_F(Ota, ABackgroundInstallWaitsForItsEndAndAFailureFailsTheDownload) {
    NqOtaSetDeviceHooks(&kBackgroundInstall);
    NqOtaDownloadHandler::SetStateProc(watch);
    struct Case {
        const char* what;
        std::vector<int32_t> answers; // the hook's answers
        std::vector<int32_t> ends;    // the values of the download events 3 posted
        int32_t status;
        size_t calls;
    } cases[] = {
        {"done in the background", {kOtaStsPending}, {0}, 0, 1},
        {"failed, then refused under another path", {kOtaStsPending, 11}, {27}, 14, 2},
        {"failed twice: another path once only", {kOtaStsPending}, {27, 27}, 14, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install_calls().clear();
        install_answers() = c.answers;
        seen_states().clear();
        shown_dialogs().clear();
        NqOMAHandler* h = fed_to_the_install();
        drain();
        ASSERT_EQ(h->state(), 18) << "waiting for the device";
        ASSERT_FALSE(shown_dialogs().empty());
        EXPECT_EQ(shown_dialogs().back().op, NqOtaUI::kProcessing);
        ASSERT_EQ(install_calls().size(), 1u);
        EXPECT_EQ(install_calls()[0].object.rfind("/tmp/", 0), 0u) << install_calls()[0].object;
        EXPECT_EQ(install_calls()[0].type, "image/png");
        EXPECT_EQ(install_calls()[0].installed, "<nil>") << "nothing is replaced";
        // An end before its time, or of another kind, changes nothing.
        for (int32_t v : c.ends) {
            NqEvent::Post(new NqDownloadEvent(NqDownloadEvent::kInstallEnded, v, h->getSinkID()));
            drain();
        }
        EXPECT_EQ(install_calls().size(), c.calls);
        EXPECT_EQ(h->status(), c.status);
        EXPECT_EQ(h->state(), 23);
        EXPECT_EQ(seen_states().back(), 23);
        bool completed =
            std::find(seen_states().begin(), seen_states().end(), 22) != seen_states().end();
        EXPECT_EQ(completed, c.status == 0);
        if (c.status == 0) {
            EXPECT_STREQ(h->installedPath(), "/Photos/hooked1.png");
            NqFsStatus st{};
            EXPECT_EQ(NqFsStat("/Photos/hooked1.png", &st), kNqFsErrOk);
            EXPECT_EQ(st.size, 7);
        }
        // The stray end of an install that is over is ignored.
        NqEvent::Post(new NqDownloadEvent(NqDownloadEvent::kInstallEnded, 27, h->getSinkID()));
        drain();
        EXPECT_EQ(h->status(), c.status);
        h->Release();
        EXPECT_EQ(temporary_files(), 0);
        for (size_t i = 1; i <= 3; i++)
            NqFsDelete(("/Photos/hooked" + std::to_string(i) + ".png").c_str());
    }
}
