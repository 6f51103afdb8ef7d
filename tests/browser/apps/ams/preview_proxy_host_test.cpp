// Preview images of category rows on the device clock: requests one at a time, spaced by the
// configured delays (never a minute or more), the most recently asked row first, only rows on
// screen, request ids that wrap to 1, answers announced as row changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqCategoryPreviewProxy.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/apps/common/apps_common_fixture.h"
#include "tests/browser/event_fixture.h"

namespace {

// A 2x1 32-bit bitmap, the form the image layer decodes.
std::string small_bmp() {
    const int32_t w = 2, h = 1;
    std::string b(54 + size_t(w * h * 4), '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; i++) b[at + size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 32, 2), put(34, uint32_t(w * h * 4), 4);
    for (int32_t i = 0; i < w * h; i++) put(54 + size_t(i) * 4, 0xFF00FF00u, 4);
    return b;
}

// The content of a preview answer: one decoded image.
class Preview : public NqContent {
  public:
    NqImage* getImage() override {
        std::string bmp = small_bmp();
        return NqImage::CreateFromBytes(bmp.data(), int32_t(bmp.size()));
    }
};

// The preview requests that reached the "file" service: the path and the response's request id;
// the responses wait for the test to answer them.
struct Asked {
    std::string path;
    uint32_t id;
};
std::vector<Asked>& asked() {
    static std::vector<Asked> a;
    return a;
}
std::vector<NqEvent*>& waiting() {
    static std::vector<NqEvent*> w;
    return w;
}
bool preview_service(uint16_t message, const char* path, NqEvent* response, int32_t*, NqEvent*) {
    if (message != NqServiceEvent::kRequestPreview || !response) return false;
    asked().push_back({path ? path : "", response->getFast32()});
    waiting().push_back(response);
    return true;
}

uint32_t g_now = 1000;
uint32_t test_clock() {
    return g_now;
}

class Previews : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NqSysEvents_Start();
        NqService_Start();
        NqImageService_Start(); // the previews' pictures decode through the registry
        ASSERT_TRUE(NqService::RegisterProc("file", preview_service));
        NqFileDataCache_Start();
        NqTimer_SetClock(test_clock);
        asked().clear();
        waiting().clear();
    }
    void TearDown() override {
        for (NqEvent* e : waiting()) delete e;
        waiting().clear();
        if (m_) m_->Release();
        drain();
        NqFileDataCache_Stop();
        NqTimer_SetClock(nullptr);
        NqImageService_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqSysEvents_Stop();
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    void make(const std::string& path) {
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        NqFsClose(fd);
        made_.push_back(path);
    }
    // Moves the device clock on and delivers what became due.
    void advance(uint32_t ms) {
        g_now += ms;
        NqTimer_FireDue();
        drain();
    }
    // Answers the oldest waiting request with an image.
    void answer() {
        ASSERT_FALSE(waiting().empty());
        NqEvent* response = waiting().front();
        waiting().erase(waiting().begin());
        Preview* content = new Preview;
        response->addRefCnt(kServiceContent, content);
        content->Release();
        NqEvent::Post(response);
        drain();
    }
    std::vector<std::string> asked_names() {
        std::vector<std::string> out;
        for (const Asked& a : asked()) out.push_back(a.path.substr(a.path.rfind('/') + 1));
        return out;
    }
    NqCategoryDatasourceManager* m_ = nullptr;
    std::vector<std::string> made_;
};

TEST_F(Previews, OneAtATimeSpacedAndOnlyForRowsOnScreen) {
    for (const char* n : {"r0.png", "r1.png", "r2.png", "r3.png", "r4.png", "r5.png"})
        make(std::string("/Photos/pv/") + n);
    NqFsStatus st{};
    m_ = new NqCategoryDatasourceManager("/Photos/pv", st, nullptr, nullptr, 0, "");
    drain();
    m_->SetSorter(NqCategoryCompareName);
    NqToggleSorter* rows = m_->getSorter();
    ASSERT_EQ(rows->getRowCount(), 6);
    ChangeLog* log = new ChangeLog;
    NqEventSink::AddListener(rows, log);
    NqCategoryPreviewProxy* proxy = m_->getPreviewProxy();
    proxy->setVisibleRows(0, 3);
    auto ask = [&](int32_t from, int32_t to) {
        for (int32_t r = from; r <= to; r++) {
            NqImage* image = rows->getImage(1, r);
            if (image) image->Release();
        }
    };
    ask(0, 2);
    EXPECT_TRUE(asked().empty()) << "the first request waits the user-action delay";
    advance(1999);
    EXPECT_TRUE(asked().empty());
    advance(1);
    EXPECT_EQ(asked_names(), (std::vector<std::string>{"r2.png"})) << "the last asked first";
    log->take();
    answer();
    EXPECT_EQ(log->take(), (Changes{{3, 2}})) << "the image arrived: row 2 changed";
    NqImage* shown = rows->getImage(1, 2);
    ASSERT_NE(shown, nullptr);
    NqImageSize size{};
    EXPECT_TRUE(shown->getSize(&size));
    EXPECT_FALSE(size.isEmpty());
    shown->Release();

    advance(499);
    EXPECT_EQ(asked().size(), 1u) << "requests are 500 ms apart";
    advance(1);
    ASSERT_EQ(asked_names(), (std::vector<std::string>{"r2.png", "r1.png"}));
    // The user scrolls on while row 1 is asked: row 0 (not asked yet) leaves the screen.
    proxy->setVisibleRows(3, 3);
    ask(3, 5);
    answer();
    for (int i = 0; i < 8; i++) {
        advance(500);
        if (!waiting().empty()) answer();
    }
    EXPECT_EQ(asked_names(),
              (std::vector<std::string>{"r2.png", "r1.png", "r5.png", "r4.png", "r3.png"}));
    // Ids count up from 1, one per request.
    for (size_t i = 0; i < asked().size(); i++) EXPECT_EQ(asked()[i].id, i + 1);
    NqEventSink::RemoveListener(rows, log);
    log->Release();
    rows->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A proxy whose request ids start where the test says.
class IdProxy : public NqCategoryPreviewProxy {
  public:
    explicit IdProxy(NqDataSource* source, uint16_t first) : NqCategoryPreviewProxy(source) {
        fNextRequestId = first;
    }
};

class Rows : public NqCachingDataSource::Provider {
  public:
    int32_t getFieldCount(int32_t) override { return 5; }
    NqPlugin* createEntry(int32_t) override { return nullptr; }
};

TEST_F(Previews, RequestIdsWrapToOneAndDelaysStayBelowAMinute) {
    ASSERT_TRUE(NqConfigSetInt("app:files.ui.preview-ms-delay-after-user-action", 120000));
    ASSERT_TRUE(NqConfigSetInt("app:files.ui.preview-ms-delay-subsequent", 0));
    NqCachingDataSource* entries = new NqCachingDataSource(new Rows);
    for (const char* url : {"file:/Photos/a.png", "file:/Photos/b.png", "file:/Photos/c.png"}) {
        NqCategoryEntry* e = new NqCategoryEntry;
        e->fURL.set(url);
        entries->appendRow(e);
    }
    IdProxy* proxy = new IdProxy(entries, 0xFFFF);
    auto ask = [&](int32_t row) {
        NqImage* image = proxy->getImage(2, row);
        if (image) image->Release();
    };
    ask(0);
    advance(59998);
    EXPECT_TRUE(asked().empty());
    advance(1);
    ASSERT_EQ(asked().size(), 1u) << "a longer delay is cut below a minute";
    ask(1);
    answer();
    ask(2);
    answer();
    ASSERT_EQ(asked().size(), 3u);
    EXPECT_EQ(asked()[0].id, 0xFFFFu);
    EXPECT_EQ(asked()[1].id, 1u) << "0 is never an id";
    EXPECT_EQ(asked()[2].id, 2u);
    // Rows removed from the source take their previews along; others move down.
    EXPECT_EQ(proxy->itemCount(), 3);
    entries->removeRow(0);
    EXPECT_EQ(proxy->itemCount(), 2);
    entries->reload();
    EXPECT_EQ(proxy->itemCount(), 0);
    proxy->Release();
    entries->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
