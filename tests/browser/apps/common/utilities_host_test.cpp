// The applications' small shared pieces on uidemo's host loop: the justify layout's cases as
// one table (with the mended clamps), the screen soft-key visitor's rules, compose requests
// as the messaging service receives them, free-space checks, name tables, event-handler
// tokens and the home-page question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NaAppsHandset.h"
#include "browser/apps/common/NaComposeService.h"
#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/common/NaHomepageUtils.h"
#include "browser/apps/common/NaScreenSoftKeysVisitor.h"
#include "browser/apps/common/NaServiceUtils.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// An application in front: the sinks a test makes belong to the loop's context.
class Utilities : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
    }
};

struct Prop {
    const char* name;
    int32_t value;
};

// A child view in pixels with its properties.
NqView* child(NqView* parent, int32_t x, int32_t y, int32_t w, int32_t h,
              std::vector<Prop> props) {
    NqView* v = new NqView(NqView::kVisible_Flag);
    v->setBoundsPixels(x, y, w, h);
    for (const Prop& p : props)
        v->SetProperty(p.name, p.value);
    parent->adoptChild(v, -1);
    return v;
}

std::vector<int32_t> pixels(NqView* v) {
    return {v->getX() >> 16, v->getY() >> 16, v->getWidth() >> 16, v->getHeight() >> 16};
}

// One child placed after an optional previous sibling inside a 176x208 parent.
TEST_F(Utilities, JustifyCasesPlaceOneChild) {
    struct Case {
        const char* what;
        bool hasPrevious;
        std::vector<int32_t> previous; // x y w h
        std::vector<int32_t> start;    // x y w h of the child before the layout
        std::vector<Prop> props;
        std::vector<int32_t> want;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"v-align 20: 4 below the sibling, 10 high", true, {0, 0, 176, 30}, {0, 0, 50, 3},
         {{"v-align", 20}, {"top", 4}, {"bottom", 10}}, {0, 34, 50, 10}, false},
        {"h-align 67 with left 0 and right 40 centres it", false, {}, {5, 0, 3, 8},
         {{"h-align", 67}, {"left", 0}, {"right", 40}}, {68, 0, 40, 8}, false},
        {"h-align 67 without left: the centred box moves by the current x", false, {},
         {10, 0, 3, 8}, {{"h-align", 67}, {"right", 40}}, {10, 0, 108, 8}, false},
        {"0x80 + 64 with right 50: the width is half the height", false, {}, {0, 0, 7, 60},
         {{"h-align", 0x80 + 64}, {"right", 50}}, {0, 0, 30, 60}, false},
        {"0x80 + 64 without right: as wide as high", false, {}, {0, 0, 7, 60},
         {{"h-align", 0x80 + 64}}, {0, 0, 60, 60}, false},
        {"h-align 64 spans the parent within the offsets", false, {}, {0, 0, 1, 5},
         {{"h-align", 64}, {"left", 2}, {"right", -2}}, {2, 0, 172, 5}, false},
        {"v-align 33 below the sibling keeps its height", true, {0, 10, 176, 20}, {0, 0, 9, 12},
         {{"v-align", 33}, {"top", 2}}, {0, 32, 9, 12}, false},
        {"v-align 0x80 + 64 with bottom 200: twice as high as wide", false, {}, {0, 0, 20, 1},
         {{"v-align", 0x80 + 64}, {"bottom", 200}}, {0, 0, 20, 40}, false},
        {"h-align 16 from the sibling's end to the parent's width", true, {0, 0, 100, 10},
         {0, 0, 1, 1}, {{"h-align", 16}, {"left", 0}, {"right", 0}}, {100, 0, 76, 1}, false},
        {"v-align 19 at the sibling's top", true, {0, 50, 10, 10}, {0, 0, 1, 1},
         {{"v-align", 19}, {"top", -5}, {"bottom", 5}}, {0, 45, 1, 5}, false},
        // Mark-up mistakes are reported and still applied, within bounds.
        {"an end before its start: reported, the width held at 0", false, {}, {0, 0, 9, 9},
         {{"h-align", 32}, {"left", 50}, {"right", 10}}, {50, 0, 0, 9}, true},
        {"a zero code: reported, nothing moves", false, {}, {3, 4, 5, 6}, {{"h-align", 0}},
         {3, 4, 5, 6}, true},
        {"code 18 on the horizontal axis: reported", true, {40, 0, 10, 10}, {0, 0, 1, 1},
         {{"h-align", 18}, {"left", 1}, {"right", 2}}, {1, 0, 2, 1}, true},
        {"both axes proportional: reported", false, {}, {0, 0, 10, 10},
         {{"h-align", 0x80 + 64}, {"v-align", 0x80 + 64}, {"bottom", 50}}, {0, 0, 10, 5}, true},
        {"an unhandled code: reported, placed at 0", false, {}, {9, 9, 9, 9},
         {{"h-align", 71}, {"left", 7}, {"right", 7}}, {0, 9, 0, 9}, true},
        {"far offsets stay inside the views' range", true, {4000, 0, 4000, 10}, {0, 0, 1, 1},
         {{"h-align", 33}, {"left", 32767}, {"right", 32767}}, {8191, 0, 0, 1}, false},
        {"a negative far offset stays inside the views' range", false, {}, {0, 0, 1, 1},
         {{"v-align", 64}, {"top", -32768}, {"bottom", -32768}}, {0, -8191, 1, 0}, false},
        {"a proportional width stays inside the views' range", false, {}, {8000, 0, 1, 8000},
         {{"h-align", 0x80 + 64}, {"right", 300}}, {8000, 0, 191, 8000}, false},
    };
    for (const Case& c : cases) {
        NqView* parent = new NqView(NqView::kVisible_Flag);
        parent->setSizePixels(176, 208);
        NqView* previous = nullptr;
        if (c.hasPrevious)
            previous = child(parent, c.previous[0], c.previous[1], c.previous[2], c.previous[3], {});
        NqView* v = child(parent, c.start[0], c.start[1], c.start[2], c.start[3], c.props);
        new_asserts();
        NqJustifyLayout::LayoutChild(previous, v);
        EXPECT_EQ(pixels(v), c.want) << c.what;
        EXPECT_EQ(new_asserts() > 0, c.reported) << c.what;
        parent->Release();
    }
}

// Children below each other: the parent's content height is the lowest child bottom; a view
// whose height follows its children (v-align 20) grows by theirs; hidden children are passed.
TEST_F(Utilities, JustifyChildrenAndContentHeight) {
    NqView* parent = new NqView(NqView::kVisible_Flag);
    parent->setSizePixels(176, 208);
    std::vector<Prop> row = {{"v-align", 20}, {"top", 4}, {"bottom", 10}};
    NqView* a = child(parent, 0, 0, 176, 1, row);
    NqView* hidden = child(parent, 0, 0, 176, 50, row);
    hidden->setVisible(false);
    NqView* b = child(parent, 0, 0, 176, 1, row);
    NqView* group = child(parent, 0, 0, 176, 0, {{"v-align", 20}, {"top", 0}, {"bottom", 0}});
    NqView* line1 = child(group, 0, 0, 10, 12, {{"v-align", 33}, {"top", 2}, {"h-align", 64},
                                                {"left", 2}, {"right", -2}});
    NqView* line2 = child(group, 0, 0, 10, 12, {{"v-align", 33}, {"top", 2}, {"h-align", 64},
                                                {"left", 2}, {"right", -2}});
    int32_t height = NqJustifyLayout::LayoutChildren(parent);
    EXPECT_EQ(pixels(a), (std::vector<int32_t>{0, 4, 176, 10}));
    EXPECT_EQ(pixels(b), (std::vector<int32_t>{0, 18, 176, 10})) << "after a, past the hidden one";
    EXPECT_EQ(pixels(line1), (std::vector<int32_t>{2, 2, 172, 12}));
    EXPECT_EQ(pixels(line2), (std::vector<int32_t>{2, 16, 172, 12}));
    EXPECT_EQ(pixels(group), (std::vector<int32_t>{0, 28, 176, 28})) << "grown by its lines";
    EXPECT_EQ(height >> 16, 56);
    NqRect content;
    ASSERT_TRUE(parent->getContentBounds(&content));
    EXPECT_EQ(content.bottom >> 16, 56);
    // Laid out again, nothing changes (the grown view does not grow twice).
    EXPECT_EQ(NqJustifyLayout::LayoutChildren(parent) >> 16, 56);
    EXPECT_EQ(pixels(group), (std::vector<int32_t>{0, 28, 176, 28}));
    parent->Release();
}

TEST_F(Utilities, JustifyLayoutByNameFromMarkup) {
    EXPECT_EQ(NqViewLayout::Create("justify-layout"), nullptr) << "not before its start";
    NqJustifyLayout::RegisterFactory();
    const char kMarkup[] =
        "<view width='176' height='100'><justify-layout/>"
        "<view id='a' height='7'><view-dict name='h-align' value='64'/>"
        "<view-dict name='left' value='3'/><view-dict name='right' value='-3'/></view>"
        "<view id='b' height='9'><view-dict name='v-align' value='33'/>"
        "<view-dict name='top' value='1'/></view></view>";
    NqViewInflate inflater;
    NqView* root = inflater.inflateText(kMarkup, int32_t(sizeof kMarkup - 1));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getLayout(), nullptr);
    EXPECT_EQ(pixels(inflater.findView("a")), (std::vector<int32_t>{3, 0, 170, 7}));
    EXPECT_EQ(pixels(inflater.findView("b")), (std::vector<int32_t>{0, 8, 0, 9}));
    root->Release();
    NqJustifyLayout::UnregisterFactory();
    EXPECT_EQ(NqViewLayout::Create("justify-layout"), nullptr);
}

// --- soft-key visitors -----------------------------------------------------------------------

// Records the commands it is shown.
class Commands : public NaScreenSoftKeysVisitor {
  public:
    bool visitCommand(uint32_t command, uint16_t, uint32_t target, Entry&) override {
        got.push_back(command);
        targets.push_back(target);
        return true;
    }
    std::vector<uint32_t> got, targets;
};

NqEvent* mmc_event(const char* value) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
    e->addString("mmc-if-name", "test:mmc.flag");
    e->addString("mmc-if-value", value);
    return e;
}

TEST_F(Utilities, ScreenVisitorRemoteManagementCondition) {
    ASSERT_TRUE(NqConfigSetString("test:mmc.flag", "0"));
    struct Case {
        const char* pattern;
        bool shown;
    };
    const Case cases[] = {{"!1", false}, {"0", false}, {"1", true}, {"!0", true}, {"x0", false}};
    for (const Case& c : cases) {
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addEvent(mmc_event(c.pattern), nullptr, "Sync", nullptr, 0);
        NaScreenSoftKeysVisitor v;
        keys->accept(&v, NqSoftKeys::kALL_EntryTypes);
        uint8_t flags = keys->first()->fFlags & 3;
        EXPECT_EQ(flags, c.shown ? 3 : 0) << c.pattern;
        keys->Release();
    }
    // An absent or empty setting never matches.
    ASSERT_TRUE(NqConfigSetString("test:mmc.flag", ""));
    NqSoftKeys* keys = new NqSoftKeys;
    keys->addEvent(mmc_event(""), nullptr, "Sync", nullptr, 0);
    NaScreenSoftKeysVisitor v;
    keys->accept(&v, NqSoftKeys::kALL_EntryTypes);
    EXPECT_EQ(keys->first()->fFlags & 3, 3);
    keys->Release();
}

TEST_F(Utilities, ScreenVisitorInactiveModeAndEvents) {
    // The handset description's choice.
    const char* const kApps[] = {"<apps inactive-softkeys='disabled'/>",
                                 "<apps inactive-softkeys='invisible'/>",
                                 "<apps inactive-softkeys='grey'/>"};
    const int32_t kModes[] = {1, 0, 0};
    for (int32_t i = 0; i < 3; i++) {
        NqRODom dom(kApps[i], int32_t(strlen(kApps[i])), nullptr, true);
        new_asserts();
        // As the handset description's reader hands the element on.
        NqApps_ParseHandsetSettings(&dom, dom.getRootNode());
        EXPECT_EQ(NaScreenSoftKeysVisitor::GetInactiveMode(), kModes[i]) << kApps[i];
        EXPECT_EQ(new_asserts() > 0, i == 2) << kApps[i];
    }
    // A cascade of inactive entries: hidden, or shown greyed in mode "disabled".
    for (int32_t mode : {0, 1}) {
        NaScreenSoftKeysVisitor::SetInactiveMode(mode);
        NqSoftKeys* nested = new NqSoftKeys;
        nested->addCommand(5, 0, 0, "Five", nullptr, 0);
        nested->first()->setFlag(NqSKItem::kEnabled_Flag, false);
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addSubmenu(nested, "More", nullptr, 0);
        NaScreenSoftKeysVisitor v;
        EXPECT_EQ(v.showsInactive(), mode == 1);
        keys->accept(&v, NqSoftKeys::kALL_EntryTypes);
        EXPECT_EQ(keys->first()->hasFlag(NqSKItem::kVisible_Flag), mode == 1) << mode;
        // One active entry makes the cascade visible in both modes.
        nested->first()->setFlag(NqSKItem::kEnabled_Flag, true);
        keys->first()->setFlag(NqSKItem::kVisible_Flag, false);
        keys->accept(&v, NqSoftKeys::kALL_EntryTypes);
        EXPECT_TRUE(keys->first()->hasFlag(NqSKItem::kVisible_Flag)) << mode;
        nested->Release();
        keys->Release();
    }
    NaScreenSoftKeysVisitor::SetInactiveMode(0);
    // A command event is visited as its command; "softkey:visible-when-disabled" shows an
    // inactive entry.
    NqSoftKeys* keys = new NqSoftKeys;
    keys->addEvent(new NqCmdEvent(17004, 3, 77), nullptr, "Delete", nullptr, 0);
    NqEvent* shown = new NqEvent(kCustom_NqEvent, 0);
    shown->addBool("softkey:visible-when-disabled", true);
    keys->addEvent(shown, nullptr, "Greyed", nullptr, 0);
    keys->first()->fNext->setFlag(NqSKItem::kEnabled_Flag, false);
    keys->first()->fNext->setFlag(NqSKItem::kVisible_Flag, false);
    Commands c;
    keys->accept(&c, NqSoftKeys::kALL_EntryTypes);
    EXPECT_EQ(c.got, std::vector<uint32_t>{17004});
    EXPECT_EQ(c.targets, std::vector<uint32_t>{77});
    EXPECT_EQ(keys->first()->fNext->fFlags & 3, NqSKItem::kVisible_Flag);
    keys->Release();
}

// --- compose requests ------------------------------------------------------------------------

// The messaging double: keeps each request it is given, with its parameters in the order set.
class Messaging : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (!s) return false;
        url = s->getURL() ? s->getURL() : "";
        names.clear();
        NqEvent::ParamIterator it(*e);
        NqEvent::ParamKind kind;
        while (const char* name = it.Next(&kind))
            if (strncmp(name, "gService", 8) != 0) names.insert(names.begin(), name);
        const char* h = nullptr;
        if (NqMetaData* headers = e->findMetaData("headers")) h = headers->findString("X-A", nullptr);
        header = h ? h : "-";
        e->findInt("msgtypes", &msgtypes);
        e->findInt("method", &method);
        requests++;
        return true;
    }
    std::string url, header;
    std::vector<std::string> names;
    int32_t msgtypes = -1, method = -1, requests = 0;
};

Messaging* g_messaging;
uint32_t messaging_sink(int32_t, const char*, void*, NqEvent*) {
    return g_messaging->getSinkID();
}

class Counted : public NqRefCnt {};

TEST_F(Utilities, ComposeRequestsAsTheMessagingServiceGetsThem) {
    Counted* attachment = new Counted;
    // No service yet: the request is freed, with the reference it took.
    attachment->AddRef();
    NaComposeService::Compose(0, nullptr, nullptr, nullptr, nullptr, "hi", attachment, 2, 1,
                              nullptr);
    uidemo::harness_run(0);
    EXPECT_EQ(attachment->RefCount(), 1);

    g_messaging = new Messaging;
    ASSERT_TRUE(NqService::RegisterFactory("msg", messaging_sink));
    NaComposeService::Compose(0, nullptr, nullptr, nullptr, nullptr, "Look at this", nullptr,
                              NaComposeService::ParseMsgTypes("any"), NaComposeService::kCompose,
                              nullptr);
    uidemo::harness_run(0);
    ASSERT_EQ(g_messaging->requests, 1);
    EXPECT_EQ(g_messaging->url, "msg:compose?");
    EXPECT_EQ(g_messaging->names, (std::vector<std::string>{"method", "msgtypes", "body"}));
    EXPECT_EQ(g_messaging->msgtypes, 2);
    EXPECT_EQ(g_messaging->method, 1);

    // Everything given, in the fixed order; the headers are the request's own copy.
    NqMetaData headers;
    headers.addString("X-A", "first");
    attachment->AddRef();
    NaComposeService::Compose(0, "a@b", "c@d", "e@f", "Subject", "Body", attachment, 6, 3,
                              &headers);
    headers.addString("X-A", "changed later");
    uidemo::harness_run(0);
    ASSERT_EQ(g_messaging->requests, 2);
    EXPECT_EQ(g_messaging->names,
              (std::vector<std::string>{"method", "msgtypes", "to", "cc", "bcc", "subject", "body",
                                        "attachment", "headers"}));
    EXPECT_EQ(g_messaging->header, "first");
    EXPECT_EQ(attachment->RefCount(), 1) << "the request's reference went with it";
    attachment->Release();
    NqEventHandler::Unregister("msg", NqEventHandler::kGlobal_Search);
    g_messaging->Release();
}

TEST_F(Utilities, MessageTypeLists) {
    struct Case {
        const char* text;
        int32_t mask;
        bool reported;
    };
    const Case cases[] = {{"any", 2, false},      {"any,any", 2, false}, {"any,,bogus", 2, false},
                          {"", 0, true},          {",any", 0, true},     {"bogus", 1, true},
                          {"Any", 1, true},       {"any,", 2, false}};
    for (const Case& c : cases) {
        new_asserts();
        EXPECT_EQ(NaComposeService::ParseMsgTypes(c.text), c.mask) << c.text;
        EXPECT_EQ(new_asserts() > 0, c.reported) << c.text;
    }
    EXPECT_EQ(NaComposeService::ParseMsgTypes(nullptr), 0);
    EXPECT_EQ(new_asserts(), 1u);
}

// --- free space ------------------------------------------------------------------------------

TEST_F(Utilities, FreeSpaceChecks) {
    struct Case {
        const char* path;
        const char* type;
        int64_t free; // what the quota query reports, -1 a failing query
        uint32_t needed;
        bool room, checked;
    };
    const Case cases[] = {
        {"/bm", "bookmarktype", 1000, 1000, true, true},
        {"/bm", "bookmarktype", 1000, 1001, false, true},
        {"/ss", "snapshottype", 0, 1, false, true},
        {"/c", "browserdatacachetype", 5000, 10, true, true},
        {"/bm", nullptr, 1000, 1001, false, true},
        {"/bm", "", 1000, 999, true, true},
        {"/c", "cachetype", -1, 0xFFFFFFFFu, true, true},
        {"", "bookmarktype", 1000, 1, false, false},
        {nullptr, "bookmarktype", 1000, 1, false, false},
        {"/bm", "cookies", 1000, 1, false, false},
        {"/bm", "bookmarktype", -1, 1, false, false},
    };
    for (const Case& c : cases) {
        NqFsHostSetFreeSpace(c.free);
        bool checked = !c.checked;
        EXPECT_EQ(NaFreeSpaceHasRoom(c.path, c.type, c.needed, &checked), c.room)
            << (c.path ? c.path : "nil") << " " << (c.type ? c.type : "nil") << " " << c.needed;
        EXPECT_EQ(checked, c.checked) << (c.path ? c.path : "nil") << " " << (c.type ? c.type : "nil");
    }
    NqFsHostSetFreeSpace(1 << 20);
}

// A recorder of the responses and requests that reach it.
class Inbox : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqString text;
        int32_t size = -1;
        std::string line = NqServiceEvent::FromEvent(e) ? "request" : "response";
        line += " " + std::to_string(NqServiceEvent::GetResult(e));
        if (NaFreeSpaceGetPath(e, &text)) line += std::string(" path=") + text.text();
        if (NaFreeSpaceGetType(e, &text)) line += std::string(" type=") + text.text();
        if (NaFreeSpaceGetSize(e, &size)) line += " size=" + std::to_string(size);
        got.push_back(line);
        if (NqServiceEvent* s = NqServiceEvent::FromEvent(e))
            if (NqEvent* r = s->getResponse()) {
                NqServiceEvent::SetResult(r, 7);
                NqEvent::Post(r);
            }
        return true;
    }
    std::vector<std::string> got;
};

Inbox* g_freespace;
uint32_t freespace_sink(int32_t, const char*, void*, NqEvent*) {
    return g_freespace->getSinkID();
}

TEST_F(Utilities, FreeSpaceRequests) {
    Inbox* caller = new Inbox;
    NaFreeSpaceRequest(new NqEvent(kCustom_NqEvent, caller->getSinkID()), "/bm", "bookmarktype",
                       300);
    uidemo::harness_run(0);
    EXPECT_EQ(caller->got, std::vector<std::string>{"response 0"}) << "nobody serves freespace";
    caller->got.clear();
    g_freespace = new Inbox;
    ASSERT_TRUE(NqService::RegisterFactory("freespace", freespace_sink));
    NaFreeSpaceRequest(new NqEvent(kCustom_NqEvent, caller->getSinkID()), "/bm", "bookmarktype",
                       300);
    NaFreeSpaceRequest(new NqEvent(kCustom_NqEvent, caller->getSinkID()), nullptr, nullptr, 5);
    uidemo::harness_run(0);
    EXPECT_EQ(g_freespace->got, (std::vector<std::string>{
                                    "request 0 path=/bm type=bookmarktype size=300",
                                    "request 0 size=5"}));
    EXPECT_EQ(caller->got, (std::vector<std::string>{"response 7", "response 7"}));
    NqEventHandler::Unregister("freespace", NqEventHandler::kGlobal_Search);
    g_freespace->Release();
    caller->Release();
}

// --- names, tokens, home page ----------------------------------------------------------------

TEST_F(Utilities, NameTables) {
    const NaNameEnum table[] = {{4, "four"}, {5, "five"}, {6, "four"}};
    EXPECT_EQ(NaServiceUtils::NameToEnum(table, 3, "four"), 4) << "the first entry of the name";
    EXPECT_EQ(NaServiceUtils::NameToEnum(table, 3, "five"), 5);
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(NaServiceUtils::NameToEnum(table, 3, "Five"), 0) << "names match case and all";
    EXPECT_EQ(NaServiceUtils::NameToEnum(table, 2, nullptr), 0);
    EXPECT_EQ(new_asserts(), 2u);
}

class Target : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        got.push_back(e->getFast32());
        return true;
    }
    std::vector<uint32_t> got;
};

bool other_proc(int32_t, const char*, void*, NqEvent* e) {
    delete e;
    return true;
}

TEST_F(Utilities, EventHandlerTokens) {
    Target* target = new Target;
    NqEventHandlerToken* token = new NqEventHandlerToken("test-token", target->getSinkID());
    EXPECT_TRUE(token->isRegistered());
    NqEvent* e = new NqEvent(kCustom_NqEvent, 0);
    e->setFast32(41);
    EXPECT_TRUE(NqEventHandler::Dispatch("test-token", e, NqEventHandler::kGlobal_Search));
    EXPECT_EQ(target->got, std::vector<uint32_t>{41}) << "delivered at once";
    token->Release();
    EXPECT_FALSE(NqEventHandler::IsRegistered("test-token", NqEventHandler::kGlobal_Search));

    // Removed from elsewhere: the token's end leaves the name's next owner alone.
    token = new NqEventHandlerToken("test-token", target->getSinkID());
    NqEventHandler::Unregister("test-token", NqEventHandler::kGlobal_Search);
    EXPECT_FALSE(token->isRegistered());
    ASSERT_TRUE(NqEventHandler::Register("test-token", other_proc, nullptr,
                                         NqEventHandler::kGlobal_Search));
    token->Release();
    EXPECT_TRUE(NqEventHandler::IsRegistered("test-token", NqEventHandler::kGlobal_Search));
    NqEventHandler::Unregister("test-token", NqEventHandler::kGlobal_Search);
    new_asserts();
    token = new NqEventHandlerToken(nullptr, target->getSinkID());
    EXPECT_FALSE(token->isRegistered());
    EXPECT_EQ(new_asserts(), 1u);
    token->Release();
    target->Release();
}

TEST_F(Utilities, HomepageQuestionAndSetting) {
    // The question: Yes answers the sink with the command and response 0.
    Target* sink = new Target;
    class Answer : public NqEventSink {
      public:
        bool HandleEvent(NqEvent* e) override {
            int32_t r = -1;
            e->findInt(NqCommonDialog::kResponseParam, &r);
            got.push_back(std::to_string(NqCmdEvent::GetCommand(e)) + " " + std::to_string(r));
            return true;
        }
        std::vector<std::string> got;
    };
    Answer* answer = new Answer;
    uint32_t id = NaHomepageUtils::ConfirmSetHomepage("http://a.example/", answer->getSinkID());
    uidemo::harness_run(50);
    NqDialog* d = NqDialogMgr::DialogIDToDialog(id);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->firstEntry(), nullptr);
    EXPECT_STREQ(static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text(),
                 "Set homepage to http://a.example/?");
    uidemo::harness_key(212, true);
    uidemo::harness_key(212, false);
    uidemo::harness_run(100);
    EXPECT_EQ(answer->got, std::vector<std::string>{"17103 0"});

    // The setting and its notice.
    EXPECT_TRUE(NaHomepageUtils::SetHomepage("http://b.example/"));
    NqString stored;
    ASSERT_TRUE(NqConfigGetNqString("browser:homepage", &stored));
    EXPECT_STREQ(stored.text(), "http://b.example/");
    uidemo::harness_run(50);
    EXPECT_FALSE(NaHomepageUtils::SetHomepage(nullptr));
    uidemo::harness_run(50);
    answer->Release();
    sink->Release();
}

} // namespace
