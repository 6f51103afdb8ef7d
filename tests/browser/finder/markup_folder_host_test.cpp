// Mark-up folder documents: the soft-key sets by type, the title from its attribute or element,
// the skin, and items with labels from the attribute or the text, their URLs, disabled flags and
// soft keys (the default set without a type or for a type no set has).
#include <cstring>

#include "browser/finder/NqMarkupFolderSource.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_folder.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

class MarkupFolder : public AppsSuite {};

const char kDocument[] =
    "<folder skin=\"blue\" title=\"Pictures\">"
    "<softkeys type=\"default\"><cmd command=\"1\" label=\"Open\"/></softkeys>"
    "<softkeys type=\"photo\"><cmd command=\"2\" label=\"Send\"/></softkeys>"
    "<title>Ignored, the attribute wins</title>"
    "<item src=\"file:/user/a.png\" label=\"First\" type=\"photo\"/>"
    "<item src=\"file:/user/b.png\">Second from text</item>"
    "<item src=\"file:/user/c.png\" type=\"nosuchset\" disabled=\"true\">Third</item>"
    "</folder>";

TEST_F(MarkupFolder, ItemsTitlesAndSoftKeySets) {
    NqRODom dom(kDocument, int32_t(strlen(kDocument)), nullptr, true);
    ASSERT_TRUE(dom.valid());
    NqMarkupFolderSource f(&dom);
    EXPECT_STREQ(f.getTitle().text(), "Pictures");
    EXPECT_STREQ(f.getSkin().text(), "blue");
    ASSERT_EQ(f.countItems(), 3);
    ASSERT_NE(f.getDefaultSoftKeys(), nullptr);
    NqSoftKeys* photo = f.findSoftKeys("photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_NE(photo, f.getDefaultSoftKeys());
    struct Case {
        const char* label;
        const char* url;
        NqSoftKeys* keys;
        bool disabled;
    } cases[] = {
        {"First", "file:/user/a.png", photo, false},
        {"Second from text", "file:/user/b.png", f.getDefaultSoftKeys(), false},
        {"Third", "file:/user/c.png", f.getDefaultSoftKeys(), true},
    };
    for (int32_t i = 0; i < 3; i++) {
        NqFolderEntry* e = f.itemAt(i);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->fName.text(), cases[i].label);
        EXPECT_STREQ(e->fURL.text(), cases[i].url);
        EXPECT_EQ(f.softKeysAt(i), cases[i].keys) << cases[i].label;
        EXPECT_EQ(f.isDisabled(i), cases[i].disabled) << cases[i].label;
    }
    EXPECT_EQ(f.itemAt(3), nullptr);
    EXPECT_EQ(f.softKeysAt(-1), nullptr);
    EXPECT_EQ(f.findSoftKeys("nosuchset"), nullptr);
}

TEST_F(MarkupFolder, TitleFromTheElementAndEmptyDocuments) {
    const char doc[] = "<folder><title>Sounds</title><item src=\"x\"/></folder>";
    NqRODom dom(doc, int32_t(strlen(doc)), nullptr, true);
    NqMarkupFolderSource f(&dom);
    EXPECT_STREQ(f.getTitle().text(), "Sounds");
    EXPECT_TRUE(f.getSkin().isEmpty());
    ASSERT_EQ(f.countItems(), 1);
    EXPECT_STREQ(f.itemAt(0)->fName.text(), "") << "no label and no text";
    EXPECT_EQ(f.softKeysAt(0), nullptr) << "no default set";
    NqMarkupFolderSource none(nullptr);
    EXPECT_EQ(none.countItems(), 0);
    NqRODom bad("<folder", 7, nullptr, true);
    NqMarkupFolderSource broken(&bad);
    EXPECT_EQ(broken.countItems(), 0);
}

} // namespace
