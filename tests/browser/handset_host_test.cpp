// The handset description read from resource 1500 of the system resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "tests/browser/ores_test_image.h"
#include "tests/browser/suite_fixture.h"
#include "ruda/klvn/devlayer/dev_input.h"

namespace {

class Handset : public Suite {
  protected:
    void TearDown() override {
        nq_handset_Stop(0);
        NqResourceFactory::SetSystemDescriptor(nullptr);
        NqResources_Stop();
        Suite::TearDown();
    }
    // The system resources become one image holding handset.xml (none for nil); the next query
    // reads it.
    void use(const char* xml) {
        std::vector<OresTestEntry> entries;
        if (xml) entries.push_back({kNqHandsetResourceId, "text/xml", xml});
        image_ = ores_test_image(entries);
        record_ = NqResImage{image_.data(), uint32_t(image_.size())};
        NqResourceFactory::SetSystemDescriptor(&system_);
        nq_handset_Stop(0);
    }
    std::vector<uint8_t> image_;
    NqResImage record_{nullptr, 0};
    const NqResourceDescriptor chain_[2] = {{&record_, kNqResourceType_ROM},
                                            {nullptr, kNqResourceType_None}};
    const NqResourceDescriptor system_{chain_, kNqResourceType_ResChain};
};

TEST_F(Handset, TheBuildsDescription) {
    nq_handset_Start();
    uint32_t flags = 0;
    EXPECT_EQ(nq_handset_GetSoftkeyCount(&flags), 2);
    EXPECT_EQ(flags, kNqSoftkeyDisplayMenuLabel | kNqSoftkeyCenterKeyFirstOption |
                         kNqSoftkeyEndKeyDismissPopup);
    for (uint32_t k : {42u, 35u, 48u, 57u, 210u, 211u, 232u, 233u, 244u, 208u, 209u, 224u, 229u})
        EXPECT_TRUE(nq_handset_HasKey(k)) << k;
    for (uint32_t k : {225u, 230u, 235u, 226u, 227u, 300u})
        EXPECT_FALSE(nq_handset_HasKey(k)) << k;
    EXPECT_EQ(nq_handset_GetNavigation(232), 1);
    EXPECT_EQ(nq_handset_GetNavigation(233), 3);
    EXPECT_EQ(nq_handset_GetScrollbarStyle(), 1);
    EXPECT_EQ(nq_handset_GetInputModeCaseDisplay(), 2);
    EXPECT_EQ(nq_handset_GetIntentIconStyle(), 1);
    EXPECT_EQ(nq_handset_GetTitleDisplay(), 0);
    EXPECT_EQ(nq_handset_GetCenterKeyIndicatorStyle(), 2);
    EXPECT_EQ(nq_handset_GetSoftkeyScrollStyle(), 2u);
    EXPECT_EQ(nq_handset_GetGlobalScrollStyle(), 2u);
    EXPECT_EQ(nq_handset_GetScrollIndicatorStyle(&flags), 3);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(nq_handset_IsCascadingPopup());
    EXPECT_TRUE(DevT9LongPressClearsWord()); // "t9input" reaches the predictive inputer
    EXPECT_EQ(new_asserts(), 0u);
}

// The "t9input" element is handed to the predictive inputer, which takes "longpress-clear" from
// its two words and reports a missing or unknown choice.
TEST_F(Handset, PredictiveInputOption) {
    struct Case {
        const char* xml;
        bool clearsWord;
        uint32_t asserts;
    } const cases[] = {
        {"<handset><t9input longpress-clear='word'/></handset>", true, 0},
        {"<handset><t9input longpress-clear='all'/></handset>", false, 0},
        {"<handset><t9input longpress-clear='word'/></handset>", true, 0},
        {"<handset><t9input/></handset>", false, 1},
        {"<handset><t9input longpress-clear='word'/></handset>", true, 0},
        {"<handset><t9input longpress-clear='some'/></handset>", false, 1},
    };
    for (const Case& c : cases) {
        use(c.xml);
        nq_handset_Start();
        EXPECT_EQ(DevT9LongPressClearsWord(), c.clearsWord) << c.xml;
        EXPECT_EQ(new_asserts(), c.asserts) << c.xml;
    }
}

TEST_F(Handset, Keys) {
    use("<handset><keys/></handset>");
    EXPECT_TRUE(nq_handset_HasKey(48));
    EXPECT_FALSE(nq_handset_HasKey(229));
    EXPECT_FALSE(nq_handset_HasKey(300));
    use("<handset/>");
    EXPECT_FALSE(nq_handset_HasKey(48));
    use("<handset><keys back='yes' send='TRUE' end='maybe' bogus='yes'/></handset>");
    EXPECT_TRUE(nq_handset_HasKey(229));
    EXPECT_TRUE(nq_handset_HasKey(224));
    EXPECT_TRUE(nq_handset_HasKey(208));
    EXPECT_FALSE(nq_handset_HasKey(209));
    use("<handset><keys back='no'/></handset>");
    EXPECT_FALSE(nq_handset_HasKey(229));
    EXPECT_FALSE(nq_handset_HasKey(224));
}

TEST_F(Handset, Navigation) {
    use("<handset><keys><navigation left='next-screen' right='prev-screen'/></keys></handset>");
    EXPECT_EQ(nq_handset_GetNavigation(232), 4);
    EXPECT_EQ(nq_handset_GetNavigation(233), 2);
    EXPECT_EQ(nq_handset_GetNavigation(210), 1);
    EXPECT_EQ(nq_handset_GetNavigation(211), 3);
    EXPECT_EQ(nq_handset_GetNavigation(244), 0);
    use("<handset><keys><navigation left='sideways'/></keys></handset>");
    EXPECT_EQ(nq_handset_GetNavigation(232), 0);
}

TEST_F(Handset, ChoicesAndRequiredAttributes) {
    use("<handset><scrollindicator indicate-legal='yes'/></handset>");
    uint32_t flags = 0;
    EXPECT_EQ(nq_handset_GetScrollIndicatorStyle(&flags), 255);
    EXPECT_EQ(flags, kNqScrollIndicateLegal);
    use("<handset/>");
    EXPECT_EQ(nq_handset_GetScrollIndicatorStyle(&flags), 0);
    EXPECT_EQ(new_asserts(), 0u);
    use("<handset><scrollbar/><dialog/><softkey/><gui input-mode-case-display='odd'/>"
        "<menu global-scroll-style='oem3'/></handset>");
    EXPECT_EQ(nq_handset_GetScrollbarStyle(), 255);
    EXPECT_EQ(nq_handset_GetIntentIconStyle(), 255);
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 0);
    EXPECT_EQ(new_asserts(), 3u);
    EXPECT_EQ(nq_handset_GetInputModeCaseDisplay(), 0);
    EXPECT_EQ(nq_handset_GetGlobalScrollStyle(), 9u);
    EXPECT_EQ(nq_handset_GetSoftkeyScrollStyle(), 0u);
}

TEST_F(Handset, StopMakesTheNextQueryReadAgain) {
    use("<handset><softkey count='3'/></handset>");
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 3);
    // The system image changes without a stop: the record read before stays.
    image_ = ores_test_image(
        {{kNqHandsetResourceId, "text/xml", "<handset><softkey count='4'/></handset>"}});
    record_ = NqResImage{image_.data(), uint32_t(image_.size())};
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 3);
    EXPECT_EQ(nq_handset_Stop(7), 7);
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 4);
}

TEST_F(Handset, MissingOrBrokenDescriptionLeavesTheRecordZero) {
    use("<handset><softkey count='2'/><keys/>");
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 0);
    EXPECT_FALSE(nq_handset_HasKey(48));
    use(nullptr);
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 0);
    EXPECT_FALSE(nq_handset_HasKey(48));
}

} // namespace
