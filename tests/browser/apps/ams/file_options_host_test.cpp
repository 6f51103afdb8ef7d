// The file options menu: one inflation for many calls, independent copies enabled per file and
// context, the reclaimer; the entry rows' icons; the small support types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/ams/NqCategorySupport.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/apps/ams/NqFileOptionsPlugin.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/NqProgressMgr.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/view/skin/nq_image.h"
#include "tests/browser/event_fixture.h"

namespace {

class FileOptions : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqService_Start();
        NqFileDataCache_Start();
        NqFileOptionsPlugin::Start();
    }
    void TearDown() override {
        NqFileOptionsPlugin::Stop();
        NqFileDataCache_Stop();
        drain();
        NqService_Stop();
        NqEventHandler_Stop();
        EventSuite::TearDown();
    }
    // Label and "enabled" of each entry, in order.
    static std::vector<std::pair<std::string, bool>> entries(NqSoftKeys* set) {
        std::vector<std::pair<std::string, bool>> out;
        for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext)
            out.emplace_back(i->getLabel() ? i->getLabel() : "", i->isEnabled());
        return out;
    }
    static NqSoftKeys* menu(const char* path, const char* type, uint32_t context) {
        auto* item = new NqStringPairRef(path, type);
        NqSoftKeys* set = NqFileOptionsPlugin::Get()->getSoftKeys(item, context);
        EXPECT_EQ(item->RefCount(), 1) << "the plug-in keeps no reference to the item";
        item->Release();
        return set;
    }
};

bool no_answer(uint16_t, const char*, NqEvent*, int32_t*, NqEvent*) {
    return false;
}

TEST_F(FileOptions, EachCallFiltersItsOwnCopyOfOneInflation) {
    NqFileOptionsPlugin* plugin = NqFileOptionsPlugin::Get();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(NqService::RegisterProc("image/png", no_answer));
    constexpr uint32_t kBrowse = 1, kPick = 2, kDetails = 4;
    using Entries = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* type;
        uint32_t context;
        Entries want;
    } cases[] = {
        {"IMAGE/PNG", kBrowse,
         {{"Open", true}, {"Select", false}, {"Set as Wallpaper", true}, {"Delete", true}}},
        {"audio/wav", kBrowse,
         {{"Open", false}, {"Select", false}, {"Set as Wallpaper", false}, {"Delete", true}}},
        {"image/png", kPick,
         {{"Open", false}, {"Select", true}, {"Set as Wallpaper", false}, {"Delete", false}}},
        {"image/png", kDetails,
         {{"Open", false}, {"Select", false}, {"Set as Wallpaper", true}, {"Delete", true}}},
    };
    std::vector<NqSoftKeys*> sets;
    for (const Case& c : cases) {
        NqSoftKeys* set = menu("/Photos/x", c.type, c.context);
        ASSERT_NE(set, nullptr) << c.type;
        EXPECT_EQ(entries(set), c.want) << c.type << " in " << c.context;
        sets.push_back(set);
    }
    EXPECT_EQ(plugin->inflations(), 1);
    // The copies are independent: emptying one leaves the others as they were.
    sets[0]->removeAll();
    EXPECT_EQ(entries(sets[1]), cases[1].want);
    EXPECT_EQ(entries(sets[2]), cases[2].want);
    // The entries post the option to the plug-in's sink.
    NqSKItem* open = sets[1]->first();
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->getEvent(), nullptr);
    EXPECT_EQ(open->getEvent()->getFast16(), 17001);
    for (NqSoftKeys* s : sets) s->Release();
}

TEST_F(FileOptions, ReclaimerFreesTheKeptSetOnlyBetweenBuilds) {
    NqFileOptionsPlugin* plugin = NqFileOptionsPlugin::Get();
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(NqFileOptionsPlugin::Reclaim(1000, 4, plugin)) << "nothing kept yet";
    NqSoftKeys* first = menu("/Photos/a.png", "image/png", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(plugin->holdsSet());
    EXPECT_TRUE(NqFileOptionsPlugin::Reclaim(1000, 4, plugin));
    EXPECT_FALSE(plugin->holdsSet());
    EXPECT_FALSE(NqFileOptionsPlugin::Reclaim(1000, 4, plugin));
    // A set handed out survives the reclaim; the next call inflates again.
    EXPECT_EQ(entries(first).size(), 4u);
    NqSoftKeys* second = menu("/Photos/a.png", "image/png", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(plugin->inflations(), 2);
    EXPECT_EQ(entries(second), entries(first));
    first->Release();
    second->Release();
}

TEST_F(FileOptions, EntryIconsByWhatTheCacheKnows) {
    // The file icon decodes through the image registry (here only: the other cases serve the
    // image types themselves).
    struct Images {
        Images() { NqImageService_Start(); }
        ~Images() { NqImageService_Stop(); }
    } images;
    const char* file = "/Photos/icons/a.png";
    NqFsDelete(file);
    NqCategoryEntryItem missing("a.png", file);
    EXPECT_EQ(missing.getImage(NqCategoryEntryItem::kImage_Icon), nullptr);
    int32_t fd = NqFsOpen(file, 770);
    ASSERT_GE(fd, 0);
    NqFsWrite(fd, "x", 1);
    NqFsClose(fd);
    NqFileDataCache::Flush();
    // No icon was kept: the item asks the cache again.
    NqImage* icon = missing.getImage(NqCategoryEntryItem::kImage_Icon);
    ASSERT_NE(icon, nullptr);
    uint32_t* pixels = nq_image_pixels(icon);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[8 * 16 + 8] & 0xFFFFFF, 0xD0D0D0u) << "the file icon's page colour";
    NqImage* again = missing.getImage(NqCategoryEntryItem::kImage_Icon);
    EXPECT_EQ(again, icon) << "kept once made";
    again->Release();
    icon->Release();
    NqString s("unchanged");
    EXPECT_TRUE(missing.getString(&s, 2));
    EXPECT_STREQ(s.text(), "unchanged");
    EXPECT_TRUE(missing.getString(&s, 1));
    EXPECT_STREQ(s.text(), file);
    NqFsDelete(file);
}

std::vector<int32_t> gEnded;
class EndLog : public NqProgressHandler {
  public:
    void begin(int32_t, const char*, uint32_t) override {}
    bool update(int32_t) override { return true; }
    void end(int32_t t) override { gEnded.push_back(t); }
    void poll() override {}
};
NqProgressHandler* make_end_log() {
    return new EndLog;
}

TEST_F(FileOptions, SupportTypes) {
    // The progress manager's first transaction is number 0 (its numbers go on across the
    // tests of this program): the guard still ends a transaction 0.
    gEnded.clear();
    NqProgressMgr::setHandlerFactory(make_end_log);
    {
        NqProgressTransactionGuard none;
        NqProgressTransactionGuard first;
        first.set(0);
    }
    EXPECT_EQ(gEnded, std::vector<int32_t>{0});
    NqProgressMgr::setHandlerFactory(nullptr);
    NqProgressMgr::Stop();

    NqCategoryColumnProvider columns;
    const int32_t kinds[][2] = {{0, 3}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& k : kinds) EXPECT_EQ(columns.getFieldCount(k[0]), k[1]) << k[0];
    EXPECT_EQ(columns.createEntry(0), nullptr);

    NqCategoryListSink sink;
    ASSERT_TRUE(sink.fNames.allocate(3));
    EXPECT_EQ(sink.fNames.count(), 3);
    sink.fNames.at(2)->set("last");
    EXPECT_STREQ(sink.fNames.at(2)->text(), "last");
    EXPECT_EQ(sink.fNames.at(3), nullptr);
    EXPECT_FALSE(sink.fPaths.allocate(-1));
    EXPECT_EQ(sink.fPaths.count(), 0);

    auto* thumb = new NaFileThumbnailContent(nullptr);
    EXPECT_EQ(thumb->getImage(), nullptr);
    EXPECT_EQ(thumb->getCapabilities(), 0u);
    thumb->Release();
}

} // namespace
