// The icon registry over the applications' built-in icons (types, families, the plain file's
// fallback, replacing an icon) and the tab manager's tab row, content place and keys.
#include <gtest/gtest.h>

#include "browser/apps/common/NaScreenSoftKeysVisitor.h"
#include "browser/apps/common/NqIconRegistry.h"
#include "browser/apps/common/NqTabManager.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class IconsTabs : public ViewSuite {};

// The icon a lookup gives, without the caller's reference.
NqImage* icon(const char* type, int32_t set) {
    NqImage* i = NqIconRegistryGet(type, 0, set);
    if (i) i->Release();
    return i;
}

TEST_F(IconsTabs, IconsByTypeFamilyAndFallback) {
    ASSERT_EQ(NqIconRegistry::Instance(), nullptr);
    NqIconRegistry::Start();
    ASSERT_NE(NqIconRegistry::Instance(), nullptr);
    NqImage* images = icon("image/", 0);
    NqImage* plain = icon("application/octet-stream", 0);
    ASSERT_NE(images, nullptr) << "the built-in icons are loaded";
    ASSERT_NE(plain, nullptr);
    NqImageSize size{};
    ASSERT_TRUE(images->getSize(&size));
    EXPECT_EQ(size.width, 16 << 16);
    EXPECT_NE(images, plain);
    struct Case {
        const char* type;
        int32_t set;
        const char* sameAs; // the key whose icon it gets
    } cases[] = {
        {"image/jpeg", 0, "image/"},
        {"image/x-never-heard", 0, "image/"},         // the family of its own prefix
        {"audio/amr", 0, "audio/"},
        {"text/plain", 0, "text/"},
        {"kelvane/folder", 0, "kelvane/folder"},
        {"application/x-unknown", 0, "application/octet-stream"},
        {"noslash", 0, "application/octet-stream"},
        {nullptr, 0, "application/octet-stream"},
        {"image/png", 1, "image/"},
        {"kelvane/folder", 1, "application/octet-stream"}, // set 1 has no folder icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "nil");
        EXPECT_EQ(icon(c.type, c.set), icon(c.sameAs, c.set));
        EXPECT_NE(icon(c.type, c.set), nullptr);
    }
    EXPECT_NE(icon("image/", 1), images) << "the two sets differ";
    // The file's extension names its type.
    NqImage* forFile = NqIconRegistryGetForFile("/user/Pictures/a.jpg", 0);
    EXPECT_EQ(forFile, images);
    if (forFile) forFile->Release();
    // An icon set under a key replaces the old one for that key only; a nil icon falls back.
    NqIconRegistrySet("image/", plain, 0, 0);
    EXPECT_EQ(icon("image/gif", 0), plain);
    NqIconRegistrySet("audio/", nullptr, 0, 0);
    EXPECT_EQ(icon("audio/amr", 0), plain);
    // A wrong type is reported and still looked up.
    uint32_t before = DevAssertCount();
    NqImage* other = NqIconRegistryGet("text/html", 5, 0);
    EXPECT_EQ(DevAssertCount(), before + 1);
    EXPECT_EQ(other, icon("text/", 0));
    if (other) other->Release();
    new_asserts();
    NqIconRegistry::Stop();
    EXPECT_EQ(NqIconRegistry::Instance(), nullptr);
    EXPECT_EQ(icon("image/", 0), nullptr);
}

TEST_F(IconsTabs, TabRowContentPlaceAndKeys) {
    launch(); // widgets are made in an application
    NqTabManager* m = NqTabManager::Create();
    ASSERT_NE(m, nullptr);
    m->setBoundsPixels(0, 0, 176, 150);
    NqView* content = new Rec("content");
    m->setContent(content, NqTabManager::kAtOnce);
    NqListDataSource* tabs = new NqListDataSource;
    tabs->addRow("One");
    m->setTabsDataSource(tabs);
    NqRect r;
    // One tab: no tab row, the content starts at the spacer.
    EXPECT_FALSE(m->tabsVisible());
    EXPECT_FALSE(m->getTabMenu()->isVisible());
    content->getBounds(&r);
    EXPECT_EQ(r.top >> 16, 1);
    EXPECT_EQ(r.bottom >> 16, 150);
    NqKeyEvent left(232, m->getSinkID());
    EXPECT_FALSE(m->onKey(&left)) << "left is not taken with one tab";
    m->setContentSpacer(4);
    content->getBounds(&r);
    EXPECT_EQ(r.top >> 16, 4);
    // Shown for a single tab on request, and for two tabs anyway.
    m->setShowSingleTab(true);
    EXPECT_TRUE(m->tabsVisible());
    content->getBounds(&r);
    NqRect row;
    m->getTabMenu()->getBounds(&row);
    EXPECT_GT(row.bottom, row.top);
    EXPECT_EQ(r.top, row.bottom + (4 << 16));
    m->setShowSingleTab(false);
    tabs->addRow("Two");
    m->layoutChildren();
    EXPECT_TRUE(m->tabsVisible());
    // Setting the same content again changes nothing; another one replaces it.
    m->setContent(content, NqTabManager::kAtOnce);
    EXPECT_EQ(content->getParent(), m);
    NqView* next = new Rec("next");
    m->setContent(next, NqTabManager::kAtOnce);
    EXPECT_EQ(content->getParent(), nullptr);
    EXPECT_EQ(m->getContent(), next);
    EXPECT_TRUE(next->isVisible());
    next->Release();
    content->Release();
    tabs->Release();
    m->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace

namespace {

// Counts the steps it is given and stops at the command 3.
class Counter : public NqSoftKeys::Visitor {
  public:
    bool visitCommand(uint32_t command, uint16_t, uint32_t, Entry&) override {
        commands++;
        return command != 3;
    }
    bool visitEntry(Entry&) override {
        entries++;
        return true;
    }
    int32_t commands = 0, entries = 0;
};

// Counts the generic entry step of the base.
class Chained : public NaScreenSoftKeysVisitor {
  public:
    using NaScreenSoftKeysVisitor::NaScreenSoftKeysVisitor;
    bool visitEntry(Entry&) override {
        entries++;
        return true;
    }
    int32_t entries = 0;
};

TEST_F(IconsTabs, ScreenVisitorsForwardToTheirInnerVisitor) {
    NqSoftKeys* keys = new NqSoftKeys;
    keys->addCommand(1, 0, 0, "One", nullptr, 0);
    keys->addCommand(2, 0, 0, "Two", nullptr, 0);
    keys->addCommand(3, 0, 0, "Three", nullptr, 0);
    keys->addCommand(4, 0, 0, "Four", nullptr, 0);
    Counter inner;
    Chained outer(&inner);
    keys->accept(&outer, NqSoftKeys::kALL_EntryTypes);
    EXPECT_EQ(inner.commands, 3) << "the inner visitor's answer stops the walk";
    EXPECT_EQ(outer.entries, 0);
    Chained alone;
    keys->accept(&alone, NqSoftKeys::kALL_EntryTypes);
    EXPECT_EQ(alone.entries, 4) << "without an inner visitor: the generic entry step";
    keys->Release();
}

} // namespace

namespace {

TEST_F(IconsTabs, TabManagerFromMarkup) {
    launch();
    NqTabManager::RegisterFactory();
    const char kLayout[] =
        "<tabmanager show-single-tab=\"1\" content-spacer=\"3\"><tabs/>"
        "<view id=\"content\"/></tabmanager>";
    NqViewInflate inflater;
    NqView* root = inflater.inflateText(kLayout, int32_t(sizeof kLayout - 1));
    ASSERT_NE(root, nullptr);
    auto* m = static_cast<NqTabManager*>(root);
    ASSERT_NE(m->getTabMenu(), nullptr) << "made by the tab manager's factory";
    EXPECT_TRUE(m->showsSingleTab());
    EXPECT_EQ(m->getContentSpacer(), 3);
    ASSERT_NE(m->getContent(), nullptr) << "the view of the id content";
    EXPECT_EQ(m->getContent()->getParent(), m);
    root->Release();
    // Without its "tabs" element the manager is reported.
    uint32_t before = DevAssertCount();
    const char kNoTabs[] = "<tabmanager/>";
    root = inflater.inflateText(kNoTabs, int32_t(sizeof kNoTabs - 1));
    EXPECT_GE(DevAssertCount(), before + 1);
    if (root) root->Release();
    NqTabManager::UnregisterFactory();
    new_asserts();
}

} // namespace
