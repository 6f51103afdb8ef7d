// The handset description read from resource 1500 of the system resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/framework/common/nq_resources.h"
#include "browser/framework/common/xml/nq_handset.h"
#include "tests/browser/suite_fixture.h"

namespace {

class Handset : public Suite {
  protected:
    void TearDown() override {
        nq_handset_Stop(0);
        NqResources_Stop();
        Suite::TearDown();
    }
    // Replaces handset.xml and makes the next query read it.
    void use(const char* xml) {
        doc_ = xml;
        NqSystemResourcesStandin()->add(kNqHandsetResourceId, "text/xml", doc_.data(),
                                        int32_t(doc_.size()));
        nq_handset_Stop(0);
    }
    std::string doc_;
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
    EXPECT_EQ(new_asserts(), 0u);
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
    doc_ = "<handset><softkey count='4'/></handset>";
    NqSystemResourcesStandin()->add(kNqHandsetResourceId, "text/xml", doc_.data(),
                                    int32_t(doc_.size()));
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 3); // still the record read before
    EXPECT_EQ(nq_handset_Stop(7), 7);
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 4);
}

TEST_F(Handset, MissingOrBrokenDescriptionLeavesTheRecordZero) {
    use("<handset><softkey count='2'/><keys/>");
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 0);
    EXPECT_FALSE(nq_handset_HasKey(48));
    NqSystemResourcesStandin()->remove(kNqHandsetResourceId);
    nq_handset_Stop(0);
    EXPECT_EQ(nq_handset_GetSoftkeyCount(nullptr), 0);
    EXPECT_FALSE(nq_handset_HasKey(48));
}

} // namespace
