// Thumbnail providers: the size slots with and without "thumbnail-cache", providers asked last
// registered first, an unclaimed request, answers, and a provider that never answers (ended
// with no picture after the request's time-out, its reply freed once).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqThumbnailProvider.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

using TP = NqThumbnailProvider;

uint32_t& now_ms() {
    static uint32_t ms;
    return ms;
}
uint32_t clock_ms() {
    return now_ms();
}

// What reaches the requester: "ok N image|none".
struct Requester : NqEventSink {
    std::vector<std::string> got;
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return NqEventSink::HandleEvent(e);
        int32_t ok = -1;
        e->findInt(TP::kOKParam, &ok);
        got.push_back("ok " + std::to_string(ok) + (e->findRefCnt("kThumbImg") ? " image" : " none"));
        return true;
    }
};

struct Still : NqImage {
    int32_t drawImage(NqCanvas*, const NqPaint&, bool) override { return kResultDone; }
    int32_t load(NqMID*) override { return kResultDone; }
    using NqImage::drawImage;
};

std::vector<std::string>& asked() {
    static std::vector<std::string> log;
    return log;
}
// The answer events the keeping provider took and has not posted.
std::vector<NqEvent*>& kept() {
    static std::vector<NqEvent*> events;
    return events;
}

template <bool Takes, char Name> struct Provider : TP {
    bool request(NqContent*, NqEvent* reply, int32_t w, int32_t h, uint32_t) override {
        asked().push_back(std::string(1, Name) + " " + std::to_string(w >> 16) + "x" +
                          std::to_string(h >> 16));
        if (Takes) kept().push_back(reply);
        return Takes;
    }
    bool cancel(NqContent*) override { return false; }
    static TP* Make(NqContent*) { return new Provider; }
};

class Thumbnails : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        now_ms() = 5000;
        NqTimer_SetClock(clock_ms);
        TP::Start();
        TP::ResetSizes();
        asked().clear();
        kept().clear();
        NqSetCurrAppCtx(NqEventSink::IDToAppCtx(create("thumbs")));
        requester_ = new Requester;
    }
    void TearDown() override {
        for (NqEvent* e : kept()) delete e;
        kept().clear();
        requester_->Release();
        TP::Stop();
        AppsSuite::TearDown();
    }
    NqEvent* reply() { return new NqEvent(kCustom_NqEvent, requester_->getSinkID()); }
    void advance(uint32_t ms) {
        now_ms() += ms;
        uint32_t ctx = NqGetCurrAppCtx();
        NqTimer_FireDue();
        run();
        NqSetCurrAppCtx(ctx);
    }
    Requester* requester_ = nullptr;
};

TEST_F(Thumbnails, SlotSizesWithAndWithoutTheHandsetElement) {
    struct Case {
        int32_t slot;
        int32_t w, h; // -1: nothing written
    };
    auto check = [](const std::vector<Case>& cases, const char* what) {
        for (const Case& c : cases) {
            TP::Size s{-1 << 16, -1 << 16};
            TP::GetSize(c.slot, &s);
            EXPECT_EQ(s.fWidth, c.w << 16) << what << " slot " << c.slot;
            EXPECT_EQ(s.fHeight, c.h << 16) << what << " slot " << c.slot;
        }
    };
    check({{0, -1, -1}, {1, 16, 16}, {2, 32, 32}, {3, 64, 64}, {4, -1, -1}}, "defaults");
    EXPECT_EQ(new_asserts(), 1u); // slot 4 is reported
    const char* xml = "<thumbnail-cache>"
                      "<std-sizes type=\"small\" width=\"20\" height=\"15\"/>"
                      "<std-sizes type=\"large\" width=\"50\"/>"
                      "<std-sizes type=\"huge\" width=\"70\" height=\"70\"/>"
                      "<std-sizes type=\"medium\" width=\"40\" height=\"30\"/>"
                      "</thumbnail-cache>";
    NqRODom dom;
    ASSERT_TRUE(dom.parseText(xml, int32_t(strlen(xml)), nullptr, true));
    TP::ParseSizes(&dom, dom.getRootNode());
    EXPECT_EQ(new_asserts(), 2u); // no height; no such type
    check({{0, 20, 15}, {1, 40, 30}, {2, 32, 32}, {3, 64, 64}}, "configured");
}

TEST_F(Thumbnails, ProvidersLastRegisteredFirstAndAnUnclaimedRequest) {
    TP::RegisterProvider(Provider<true, 'A'>::Make);
    TP::RegisterProvider(Provider<false, 'B'>::Make);
    EXPECT_TRUE(TP::RequestThumbnailOfSize(nullptr, reply(), 2, 0));
    EXPECT_EQ(asked(), (std::vector<std::string>{"B 32x32", "A 32x32"}));
    // A answers: the requester has the picture once, the time-out later finds nothing.
    ASSERT_EQ(kept().size(), 1u);
    Still* image = new Still;
    TP::SetResult(kept()[0], image);
    image->Release();
    NqEvent::Post(kept()[0]);
    kept().clear();
    advance(1);
    advance(TP::kDefaultTimeout);
    EXPECT_EQ(requester_->got, (std::vector<std::string>{"ok 1 image"}));

    // Nobody takes it: false, the reply freed (the heap check at the end sees a leak).
    TP::UnregisterProvider(Provider<true, 'A'>::Make);
    asked().clear();
    EXPECT_FALSE(TP::RequestThumbnail(nullptr, reply(), 10 << 16, 10 << 16, 0));
    EXPECT_EQ(asked(), (std::vector<std::string>{"B 10x10"}));
    TP::UnregisterProvider(Provider<false, 'B'>::Make);
    EXPECT_FALSE(TP::RequestThumbnail(nullptr, reply(), 10 << 16, 10 << 16, 0));
    EXPECT_EQ(requester_->got.size(), 1u);
}

TEST_F(Thumbnails, AProviderThatNeverAnswersEndsAfterTheTimeOut) {
    TP::RegisterProvider(Provider<true, 'K'>::Make);
    EXPECT_TRUE(TP::RequestThumbnail(nullptr, reply(), 16 << 16, 16 << 16, 0, 2000));
    advance(1999);
    EXPECT_TRUE(requester_->got.empty());
    advance(1);
    EXPECT_EQ(requester_->got, (std::vector<std::string>{"ok 0 none"}));
    // The provider answers late: nothing more reaches the requester and nothing is freed twice.
    Still* image = new Still;
    TP::SetResult(kept()[0], image);
    image->Release();
    NqEvent::Post(kept()[0]);
    kept().clear();
    advance(10);
    EXPECT_EQ(requester_->got.size(), 1u);
    EXPECT_EQ(TP::GetResult(nullptr), nullptr);
    EXPECT_EQ(new_asserts(), 1u); // "Could not find return value in event"
}

} // namespace
