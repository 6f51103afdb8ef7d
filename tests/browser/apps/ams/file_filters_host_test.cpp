// The file options filters: MIME prefixes ignoring case, a missing value, services by type,
// context expressions and the negation mark, and an entry that names several filters.
#include <gtest/gtest.h>

#include "browser/apps/ams/NqFileOptionsFilterRegistry.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "tests/browser/event_fixture.h"

namespace {

class FileFilters : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqService_Start();
    }
    void TearDown() override {
        drain();
        NqService_Stop();
        NqEventHandler_Stop();
        EventSuite::TearDown();
    }
};

bool no_answer(uint16_t, const char*, NqEvent*, int32_t*, NqEvent*) {
    return false;
}

TEST_F(FileFilters, Table) {
    using R = NqFileOptionsFilterRegistry;
    ASSERT_TRUE(NqService::RegisterProc("image/png", no_answer));
    struct Case {
        const char* name;
        const char* type;
        uint32_t context;
        const char* value;
        bool passes;
    } cases[] = {
        {"filter-mime-type", "IMAGE/PNG", R::kBrowse, "image/", true},
        {"filter-mime-type", "image/png", R::kBrowse, "IMAGE/P", true},
        {"filter-mime-type", "audio/wav", R::kBrowse, "image/", false},
        {"filter-mime-type", "image", R::kBrowse, "image/", false}, // shorter than the value
        {"filter-mime-type", "audio/wav", R::kBrowse, nullptr, true},
        {"filter-mime-type", nullptr, R::kBrowse, nullptr, true},
        {"filter-mime-type", nullptr, R::kBrowse, "image/", false},
        {"filter-mime-type", "audio/wav", R::kBrowse, "!image/", true},
        {"filter-mime-type-supported", "image/png", R::kPick, "ignored", true},
        {"filter-mime-type-supported", "IMAGE/PNG", R::kPick, nullptr, true},
        {"filter-mime-type-supported", "image/x-none", R::kPick, nullptr, false},
        {"filter-mime-type-supported", "image/x-none", R::kPick, "!", true},
        {"filter-context", nullptr, R::kBrowse, "browse", true},
        {"filter-context", nullptr, R::kPick, "browse", false},
        {"filter-context", nullptr, R::kBrowse, "!browse", false},
        {"filter-context", nullptr, R::kPick | R::kSave, "!browse", true},
        {"filter-context", nullptr, R::kSave, "(view|save)", true},
        {"filter-context", nullptr, R::kDetails, "(view|save)", false},
        {"filter-context", nullptr, R::kMessage, "any", true},
        {"filter-context", nullptr, R::kBrowse, "(browse|nonsense)", false},
        {"filter-context", nullptr, R::kBrowse, "(browse", false},
        {"filter-context", nullptr, R::kBrowse, "()", false},
        {"filter-context", nullptr, R::kBrowse, nullptr, false},
        {"no-such-filter", nullptr, 0, "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::Passes(c.name, c.type, c.context, c.value), c.passes)
            << c.name << " " << (c.type ? c.type : "nil") << " " << c.context << " "
            << (c.value ? c.value : "nil");
    EXPECT_TRUE(R::IsFilter("filter-context"));
    EXPECT_FALSE(R::IsFilter("filter"));
    EXPECT_FALSE(R::IsFilter(nullptr));
}

TEST_F(FileFilters, AnEntryPassesWhenEveryFilterItNamesPasses) {
    using R = NqFileOptionsFilterRegistry;
    NqEvent entry(kCmd_NqEvent, 0);
    entry.addString("filter-mime-type", "image/");
    entry.addString("filter-context", "(browse|view)");
    entry.addString("label", "not a filter");
    EXPECT_TRUE(R::EntryPasses(&entry, "image/gif", R::kView));
    EXPECT_FALSE(R::EntryPasses(&entry, "image/gif", R::kPick));
    EXPECT_FALSE(R::EntryPasses(&entry, "audio/wav", R::kView));
    NqEvent plain(kCmd_NqEvent, 0);
    EXPECT_TRUE(R::EntryPasses(&plain, nullptr, 0));
}

} // namespace
