// The interface manager's event routing on shown cards: what each event answers, which soft key
// or task it runs and what it posts back to the engine.
#include "tests/browser/engine/show/show_fixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/action_set.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/fugu/uiobject.h"
#include "browser/engine/glue/tv_plugin.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/event/nq_event.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uievent.h"

namespace {

constexpr uint32_t kGivenBack = 0x80000000u; // a key the user agent hands back

std::string wml(const std::string& body) {
    return "<?xml version=\"1.0\"?><!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
           "\"http://www.wapforum.org/DTD/wml_1.1.xml\"><wml><card id=\"c\">" +
           body + "</card></wml>";
}

std::string do_go(const char* type, const char* label, const char* href) {
    return std::string("<do type=\"") + type + "\" label=\"" + label + "\"><go href=\"" + href +
           "\"/></do>";
}

std::string g_picked; // what the picker hook was handed: "KIND:INDEX;"
void on_pick(int32_t kind, const char* index) {
    g_picked += std::to_string(kind) + ":" + index + ";";
}

class UIEvents : public ShowEngine {
  protected:
    void SetUp() override {
        ShowEngine::SetUp();
        g_picked.clear();
        UISetPickerListener(on_pick);
    }
    void TearDown() override {
        UISetPickerListener(nullptr);
        ShowEngine::TearDown();
    }
    void show(const std::string& body) {
        uint32_t card = 0;
        NqMID* d = deck(wml(body), &card);
        ASSERT_NE(card, 0u);
        UIShow(records({record(context(), 3, d, card)}), 1, 0);
    }
    // The engine events posted since the queues were emptied, "TYPE/CODE/FLAG " each.
    std::string posted() {
        std::string s;
        BrowserGlobals* g = browser_globals_ptr;
        for (uint32_t q : {g->mainQueue, g->keyQueue}) {
            auto* queue = word_ptr<EventQueue>(q);
            for (int32_t i = 0; i < queue->count; i++) {
                const BrowserEvent& e = queue->events[i];
                s += std::to_string(e.type) + "/" + std::to_string(e.code) + "/" +
                     std::to_string(e.flag) + " ";
            }
        }
        return s;
    }
    void empty_queues() {
        BrowserGlobals* g = browser_globals_ptr;
        word_ptr<EventQueue>(g->mainQueue)->count = 0;
        word_ptr<EventQueue>(g->keyQueue)->count = 0;
    }
    // The index of the first drawable for which `pick` holds, -1.
    template <typename F> int32_t find(F pick) {
        DrawList* list = UICardGetDrawList();
        for (int32_t i = 0; list && i < list->count; i++) {
            Drawable* d = DrawListLockItem(list, i);
            bool hit = d && pick(d);
            DrawListUnlockItem(list, i);
            if (hit) return i;
        }
        return -1;
    }
};

struct Case {
    uint16_t type;
    uint32_t code;
    int32_t result;
    const char* ran;   // the path of the URL started, or ""
    const char* posts; // the engine events posted, or null: not checked
    int32_t topType;   // the top window's type afterwards, 0: not checked
};

// One table per card: each event's answer, the task it started, what it posted back and the
// window on top afterwards.
void run_cases(UIEvents* t, const std::vector<Case>& cases,
               const std::function<std::string()>& posted, const std::function<void()>& empty) {
    (void)t;
    for (const Case& c : cases) {
        empty();
        std::string before = engine_standin_log();
        BrowserEvent e{c.type, 0, c.code};
        EXPECT_EQ(UIEventDispatch(&e), c.result) << c.type << " " << (c.code & 0xFF);
        std::string added = std::string(engine_standin_log()).substr(before.size());
        size_t at = added.find("NavTaskStart 6 http://127.0.0.1");
        std::string ran = at == std::string::npos ? "" : added.substr(at + 31, 2);
        EXPECT_EQ(ran, c.ran) << c.type << " " << (c.code & 0xFF) << ": " << added << " posted "
                              << posted();
        if (c.posts) {
            EXPECT_EQ(posted(), c.posts) << c.type << " " << (c.code & 0xFF);
        }
        UIContext* ui = UIGetContext();
        if (c.topType) {
            ASSERT_GT(ui->numWindows, 0);
            EXPECT_EQ(int32_t(ui->windows[ui->numWindows - 1].type), c.topType)
                << c.type << " " << (c.code & 0xFF);
        }
    }
}

#define RUN(cases)                                                                                 \
    run_cases(                                                                                     \
        this, cases, [this] { return posted(); }, [this] { empty_queues(); })

// Two soft keys: select with both signs, the second key runs the second do (no menu for two
// keys), keys beyond the shown ones and slot events without an entry run nothing, clear posts
// back (229, flag 1), the navigation keys are taken.
TEST_F(UIEvents, RoutingOfACardWithTwoSoftKeys) {
    show(do_go("accept", "A", "http://127.0.0.1/a") + do_go("options", "B", "http://127.0.0.1/b") +
         "<p>text</p>");
    RUN((std::vector<Case>{
        {1, 212, 0, "", "", 0},                // the user agent's turn first
        {1, 212 | kGivenBack, 1, "/a", "", 1}, // select: the first soft key
        {1, 213 | kGivenBack, 1, "/b", "", 1}, // the second soft key, no menu for two
        {1, 214 | kGivenBack, 1, "", "", 1},   // a third key is not shown
        {1, 222 | kGivenBack, 1, "", "", 1},
        {1, 150, 0, "", "", 0}, // a user agent's soft-key code
        {1, 210, 1, "", nullptr, 0},
        {1, 211, 1, "", nullptr, 0},
        {1, 226, 1, "", "", 0},
        {1, 227, 1, "", "", 0},
        {1, 224, 1, "", "1/229/0 ", 1}, // clear on a card: back is posted
        {1, 229, 0, "", "", 0},         // back without a popup: the user agent's
        {1, 100, 0, "", "", 0},
        {1, 235, 1, "", "", 1}, // the menu key: nothing modal
        {4, 2, 1, "/b", "", 0},
        {4, 1, 1, "/a", "", 0},
        {4, 9, 1, "", "", 0},
        {4, 22, 1, "", "", 0},
        {4, 0xFFFF, 1, "", "", 0},     // no entry
        {2, '7', 1, "", "1/55/1 ", 0}, // a digit character comes back as its key
        {2, 'x', 0, "", "", 0},
        {16, 0, 1, "", "", 0},
        {77, 0, 0, "", "", 0},
    }));
    EXPECT_EQ(UIKeyCommandState(235), 1);
    EXPECT_EQ(UIKeyCommandState(212), -1);
    UIShow(nullptr, 0, 0);
    BrowserEvent e{1, 0, 212 | kGivenBack};
    EXPECT_EQ(UIEventDispatch(&e), 0); // no window
    EXPECT_EQ(UIKeyCommandState(235), -1);
}

// Three soft keys: the second key opens the soft-key menu of the further ones, the menu takes
// select (running the key it lists first) and clear closes it.
TEST_F(UIEvents, TheSecondKeyOpensTheMenuOfThreeSoftKeys) {
    show(do_go("accept", "A", "http://127.0.0.1/a") + do_go("options", "B", "http://127.0.0.1/b") +
         do_go("options", "C", "http://127.0.0.1/c") + "<p>text</p>");
    RUN((std::vector<Case>{
        {1, 213 | kGivenBack, 1, "", nullptr, kUIWindowSoftKeyMenu},
        {1, 224, 1, "", nullptr, kUIWindowCard},
        {1, 213 | kGivenBack, 1, "", nullptr, kUIWindowSoftKeyMenu},
        {1, 212 | kGivenBack, 1, "/b", nullptr, kUIWindowCard},
    }));
    EXPECT_EQ(UIOpenSoftKeyMenu(), 1);
    EXPECT_EQ(int32_t(UIGetContext()->numWindows), 2);
}

// A "device:address?NAME" soft key hands the picker the index of the input of that name; one
// naming an input the card does not have hands it nothing. A value comes back by that index.
TEST_F(UIEvents, DeviceAddressHandsThePickerTheInputsIndex) {
    show(do_go("accept", "To", "device:address?to") +
         do_go("options", "Nobody", "device:address?bcc") +
         "<p><input name=\"cc\"/><input name=\"to\"/></p>");
    int32_t to = find([](Drawable* d) {
        return d->type == kKindInput && d->name &&
               std::string(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->name)))) == "to";
    });
    ASSERT_GE(to, 0);
    UICardGetDrawList()->focus = UICardGetDrawList()->current = -1; // select on an input edits it
    RUN((std::vector<Case>{
        {1, 212 | kGivenBack, 1, "", "", 1},
        {1, 213 | kGivenBack, 1, "", "", 1},
    }));
    EXPECT_EQ(g_picked, "1:" + std::to_string(to) + ";");
    EXPECT_EQ(UISetInputText(std::to_string(to).c_str(), "+4912345"), 1);
    DrawList* list = UICardGetDrawList();
    Drawable* d = DrawListLockItem(list, to);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->value, 0u);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(d->value))), "+4912345");
    DrawListUnlockItem(list, to);
}

// A digit on a focused link whose form holds a required input left empty focuses that input
// and shows message 5140 instead of following the link; once filled the digit follows it.
TEST_F(UIEvents, ARequiredInputIsFilledBeforeTheLinkRuns) {
    show("<p><input name=\"n\" emptyok=\"false\"/><a href=\"http://127.0.0.1/x\">next</a></p>");
    int32_t input = find([](Drawable* d) { return d->type == kKindInput; });
    int32_t link =
        find([](Drawable* d) { return (d->flags & kDrawLink) && (d->flags & kDrawFocusable); });
    ASSERT_GE(input, 0);
    ASSERT_GE(link, 0);
    DrawList* list = UICardGetDrawList();
    list->focus = list->current = int16_t(link);
    RUN((std::vector<Case>{{1, '5', 1, "", "117/5140/1 ", 1}}));
    EXPECT_EQ(list->focus, input);
    ASSERT_EQ(UISetInputText(std::to_string(input).c_str(), "Ann"), 1);
    list->focus = list->current = int16_t(link);
    RUN((std::vector<Case>{{1, '5', 1, "/x", "", 1}}));
}

// While text of the card is being selected the clipboard takes the select and second keys,
// also over a focused link: select marks the start, the second key ends the selection, and
// the link is never followed.
TEST_F(UIEvents, TheSelectionTakesTheKeysOfAFocusedLink) {
    show("<p>Some text <a href=\"http://127.0.0.1/l\">link</a> more text</p>");
    DrawList* list = UICardGetDrawList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->focus, 0);
    DrawListSetEventHook(ClipHandleEvent);
    ASSERT_TRUE(ClipBegin(list, 0));
    ASSERT_EQ(list->clip.state, 1);
    RUN((std::vector<Case>{{1, 212, 0, "", nullptr, 0}, {1, 212 | kGivenBack, 1, "", nullptr, 1}}));
    EXPECT_EQ(list->clip.state, 2);
    RUN((std::vector<Case>{{1, 213 | kGivenBack, 1, "", nullptr, 1}}));
    EXPECT_EQ(list->clip.state, 0);
    // Without a selection select follows the link again.
    RUN((std::vector<Case>{{1, 212 | kGivenBack, 1, "/l", nullptr, 1}}));
    DrawListSetEventHook(nullptr);
}

// What a card's object instance is told: show, stop and close, by instance number.
std::vector<std::string> g_told;
uint32_t told_open(uint32_t) {
    return 0;
}
int32_t told_write(uint32_t, uint32_t) {
    return 1;
}
int32_t told_end(uint32_t) {
    return 1;
}
void told_size(uint32_t, uint32_t, int16_t*, int16_t*, int16_t) {}
void told_draw(uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void told_stop(uint32_t instance, uint32_t, uint32_t) {
    g_told.push_back("stop " + std::to_string(instance));
}
void told_show(uint32_t instance, uint32_t, uint32_t) {
    g_told.push_back("show " + std::to_string(instance));
}
void told_close(uint32_t instance, uint32_t) {
    g_told.push_back("close " + std::to_string(instance));
}
void told_activate(uint32_t, uint32_t, uint32_t) {}
void told_focus(uint32_t, int32_t, uint32_t) {}
const PluginOps kTold = {1,         told_open, told_write, told_end,      told_size, told_draw,
                         told_stop, told_show, told_close, told_activate, told_focus};

// A card's running object: the card shown again starts its instance once; the display
// suspended stops it (a layout meanwhile does not start it) and its resume starts it again; a
// plug-in event (129) for its instance fails it (its fallback shown, the card repainted), one
// for another instance changes nothing; another page taking the window stops it before its
// record goes.
TEST_F(UIEvents, PluginEventsAndAnotherPageReachTheCardsObjects) {
    g_told.clear();
    show("<p>before <object data=\"http://127.0.0.1/o.bin\" "
         "type=\"application/x-demo\">Alt</object></p>");
    int32_t at = find([](Drawable* d) { return d->type == kKindObject; });
    ASSERT_GE(at, 0);
    DrawList* list = UICardGetDrawList();
    Drawable* d = DrawListLockItem(list, at);
    const uint32_t record = GetObjectData(d)->pluginInfo;
    DrawListUnlockItem(list, at);
    ASSERT_NE(record, 0u);
    PluginInfo* p = PluginInfoGet(record);
    p->plugin = ptr_word(&kTold);
    p->handle = 9;
    p->state = kPluginRunning;
    UICardResume(); // the card on top again
    UICardResume();
    EXPECT_EQ(g_told, (std::vector<std::string>{"show 9"}));
    // The display suspended (the browser behind another application): stopped, and not
    // started again by a layout meanwhile; the display's resume starts it.
    ShowSuspend(0);
    DrawListResume(list);
    EXPECT_EQ(g_told, (std::vector<std::string>{"show 9", "stop 9"}));
    ShowResume();
    EXPECT_EQ(g_told, (std::vector<std::string>{"show 9", "stop 9", "show 9"}));
    RUN((std::vector<Case>{{129, 8, 1, "", nullptr, 1}}));
    EXPECT_EQ(PluginInfoGet(record)->state, kPluginRunning) << "another instance's event";
    RUN((std::vector<Case>{{129, 9, 1, "", nullptr, 1}}));
    EXPECT_EQ(PluginInfoGet(record)->state, kPluginFailed);
    g_told.clear();
    show("<p>another page</p>");
    ASSERT_FALSE(g_told.empty());
    EXPECT_EQ(g_told.front(), "stop 9") << "stopped when the page was left";
}

// A card's relative object data resolves against the shown page's base: the engine's display
// sets the page base, and the layout of the card reads it.
TEST_F(UIEvents, ACardsObjectsResolveAgainstTheShownPage) {
    ShowSetPageBase("http://127.0.0.1/d/page.wml");
    show("<p><object data=\"o.bin\" type=\"application/x-demo\">Alt</object></p>");
    ShowSetPageBase(nullptr);
    int32_t at = find([](Drawable* d) { return d->type == kKindObject; });
    ASSERT_GE(at, 0);
    DrawList* list = UICardGetDrawList();
    Drawable* d = DrawListLockItem(list, at);
    const uint32_t record = GetObjectData(d)->pluginInfo;
    DrawListUnlockItem(list, at);
    PluginInfo* p = PluginInfoGet(record);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->srcMID, 0u);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(p->srcMID))),
                 "http://127.0.0.1/d/o.bin");
}

// A plug-in's own event (the glue's event type 15) reaches the engine as event 129 carrying its
// instance, and that event fails the card's object of the instance (its fallback shown): the
// instance a service plays is the one the object's record holds.
TEST_F(UIEvents, APluginsOwnEventFailsTheObjectItPlays) {
    show("<p><object data=\"http://127.0.0.1/o.bin\" type=\"application/x-demo\">Alt</object></p>");
    int32_t at = find([](Drawable* d) { return d->type == kKindObject; });
    ASSERT_GE(at, 0);
    DrawList* list = UICardGetDrawList();
    Drawable* d = DrawListLockItem(list, at);
    const uint32_t record = GetObjectData(d)->pluginInfo;
    DrawListUnlockItem(list, at);
    ASSERT_NE(record, 0u);
    PluginInfo* p = PluginInfoGet(record);
    p->plugin = ptr_word(&kPluginExternalOps);
    const uint32_t instance = kPluginExternalOps.open(record); // no service: an inert instance
    ASSERT_NE(instance, 0u);
    p = PluginInfoGet(record);
    p->state = kPluginRunning;
    empty_queues();
    NqEvent own(15, TVPluginFromHandle(instance)->getSinkID());
    TVPluginFromHandle(instance)->HandleEvent(&own);
    BrowserGlobals* g = browser_globals_ptr;
    auto* queue = word_ptr<EventQueue>(g->mainQueue);
    ASSERT_EQ(queue->count, 1) << posted();
    const BrowserEvent posted129 = queue->events[0];
    EXPECT_EQ(posted129.type, 129);
    EXPECT_EQ(posted129.code, instance);
    empty_queues();
    EXPECT_EQ(UIEventDispatch(&posted129), 1);
    EXPECT_EQ(PluginInfoGet(record)->state, kPluginFailed);
    show("<p>another page</p>"); // the record goes, and the instance with it
    EXPECT_EQ(tv_plugin_instances_alive(), 0);
}

// A load of the shown card that ends is laid out at once even while another page's instances
// are stopped; with the display suspended (the card's own instances stopped) its refresh is
// held, and the display's resume, which starts them again, lays the card out then.
TEST_F(UIEvents, AStoppedCardTakesItsRefreshOnceItsInstancesRunAgain) {
    g_told.clear();
    show("<p>before <object data=\"http://127.0.0.1/o.bin\" "
         "type=\"application/x-demo\">Alt</object></p>");
    // The card's object as a running instance (each layout makes its box and record afresh),
    // started as the card on top again starts it.
    auto running = [&] {
        int32_t at = find([](Drawable* d) { return d->type == kKindObject; });
        DrawList* list = UICardGetDrawList();
        Drawable* d = at >= 0 ? DrawListLockItem(list, at) : nullptr;
        const uint32_t record = d ? GetObjectData(d)->pluginInfo : 0;
        if (d) DrawListUnlockItem(list, at);
        if (PluginInfo* p = PluginInfoGet(record)) {
            p->plugin = ptr_word(&kTold);
            p->handle = 9;
            p->state = kPluginRunning;
        }
        UICardResume();
        return record;
    };
    uint32_t record = running();
    ASSERT_NE(record, 0u);
    const uint32_t ownerWord = PluginInfoGet(record)->owner;
    ASSERT_NE(ownerWord, 0u);
    UIContext* ui = UIGetContext();
    UIWindow* top = &ui->windows[ui->numWindows - 1];
    auto* owner = static_cast<ObjectOwner*>(NqMidGetPtr(word_ptr<NqMID>(ownerWord)));
    ASSERT_EQ(owner->context, top->context);
    auto load_ends = [&] { // another object of the card fails: its owner's refresh is asked for
        uint32_t other = ObjectNewPluginInfo(ownerWord);
        owner->loads = 1;
        ObjectFail(nullptr, other, 404);
        PluginInfoRelease(word_ptr<NqMID>(other));
    };
    ObjectCountStop(); // an instance of another page stopped
    int32_t laid = int32_t(top->laidOut);
    load_ends();
    EXPECT_EQ(int32_t(top->laidOut), laid + 1) << "the card shown is laid out at once";
    EXPECT_EQ(ObjectHeldRefresh(), 0u);
    record = running(); // the new layout's
    ASSERT_NE(record, 0u);
    g_told.clear();
    ShowSuspend(0); // the card's instance stops
    EXPECT_EQ(g_told, (std::vector<std::string>{"stop 9"}));
    laid = int32_t(top->laidOut);
    load_ends();
    EXPECT_EQ(int32_t(top->laidOut), laid) << "held";
    EXPECT_EQ(ObjectHeldRefresh(), top->context);
    ShowResume();
    EXPECT_EQ(int32_t(top->laidOut), laid + 1) << "laid out once the instance runs again";
    EXPECT_EQ(ObjectHeldRefresh(), 0u);
    if (PluginInfo* p = PluginInfoGet(record)) p->handle = 0;
    if (uint32_t now = running()) PluginInfoGet(now)->handle = 0;
}

// The multipart bodies the engine's object requests carried, by URL; the actions (which took
// the records over, as RequestStart does) are released by the test.
std::vector<std::pair<std::string, uint32_t>> g_object_requests;
std::vector<NqMID*> g_object_actions;
std::vector<int32_t> g_object_reloads; // the cache bit of each
std::vector<std::string> g_object_types; // the Content-Type and boundary each carried
std::string header_of(uint32_t list, int32_t id) {
    char* text = nullptr;
    std::string value =
        list && MimeHeaderGetString(word_ptr<NqMID>(list), id, &text) > 0 && text ? text : "";
    if (text) MimeHeaderFreeString(text);
    return value;
}
NqMID* object_start(const RequestAction* record) {
    const char* url =
        static_cast<const char*>(NqMidGetPtr(word_ptr<NqMID>(record->request.urlMID)));
    g_object_requests.emplace_back(url, record->request.multipart);
    g_object_types.push_back(header_of(record->request.headerMID, kHeaderContentType) + " " +
                             header_of(record->request.headerMID, kHeaderBoundary));
    g_object_reloads.push_back(record->request.cacheFlags & 1);
    NqMID* action = RequestActionNew();
    memcpy(NqMidGetPtr(action), record, sizeof *record);
    g_object_actions.push_back(action);
    return action;
}

// An object of a page that came as a multipart asks for its data with the page's multipart
// body, its Content-Type and its boundary, so that the request layer serves its part from it.
TEST_F(UIEvents, AnObjectsRequestCarriesThePagesMultipartBody) {
    g_object_requests.clear();
    g_object_types.clear();
    NqMID* ctx = context();
    NavRootDoc doc = {};
    doc.kidsMID = ptr_word(ActionSetNew());
    RequestParams params = {};
    params.urlMID = ptr_word(GlueMemNewFromBytes("http://127.0.0.1/p", 19));
    NavContextPushActivation(ctx, &doc, &params, nullptr, nullptr, nullptr, nullptr, 0);
    NqMID* rootHeaders = MimeHeaderNew();
    MimeHeaderSetString(rootHeaders, kHeaderContentType, "multipart/related");
    MimeHeaderSetString(rootHeaders, kHeaderBoundary, "page-parts");
    NqMID* body = MimeMultipartNew(rootHeaders, nullptr);
    ASSERT_NE(body, nullptr);
    RequestParams withBody = {};
    withBody.multipart = ptr_word(body);
    NavActivationSetRootDoc(ctx, &doc, &withBody); // the activation takes the body over
    glue_standin_set_net(object_start, nullptr);
    uint32_t card = 0;
    NqMID* d =
        deck(wml("<p><object data=\"http://127.0.0.1/o.txt\" type=\"text/plain\">Alt</object></p>"),
             &card);
    UIShow(records({record(ctx, 3, d, card)}), 1, 0);
    glue_standin_set_net(nullptr, nullptr);
    ASSERT_EQ(g_object_requests.size(), 1u);
    EXPECT_EQ(g_object_requests[0].first, "http://127.0.0.1/o.txt");
    EXPECT_EQ(g_object_requests[0].second, ptr_word(body));
    EXPECT_EQ(NqMidGetRefs(body), 2) << "the activation's and the request's own";
    EXPECT_EQ(g_object_types, (std::vector<std::string>{"multipart/related page-parts"}));
    for (NqMID* a : g_object_actions)
        RequestRelease(a); // the context's set of loads keeps it until the context goes
    g_object_actions.clear();
}

// Reloading the focused item (event 42, code 1) on a running object destroys its instance and
// fetches its data again past the cache once its first load is over.
TEST_F(UIEvents, ReloadingTheFocusedObjectFetchesItAgain) {
    g_object_requests.clear();
    g_object_types.clear();
    g_object_reloads.clear();
    g_told.clear();
    glue_standin_set_net(object_start, nullptr);
    show("<p><object data=\"http://127.0.0.1/o.bin\" type=\"application/x-demo\">Alt</object></p>");
    ASSERT_EQ(g_object_requests.size(), 1u) << "the load the layout started";
    const int32_t at = find([](Drawable* d) { return d->type == kKindObject; });
    ASSERT_GE(at, 0);
    DrawList* list = UICardGetDrawList();
    Drawable* d = DrawListLockItem(list, at);
    const uint32_t record = GetObjectData(d)->pluginInfo;
    DrawListUnlockItem(list, at);
    PluginInfo* p = PluginInfoGet(record);
    p->plugin = ptr_word(&kTold);
    p->handle = 11;
    p->state = kPluginRunning;
    static_cast<RequestAction*>(NqMidGetPtr(g_object_actions[0]))->status = 200; // it ended
    list->focus = list->current = int16_t(at);
    RUN((std::vector<Case>{{42, 1, 1, "", nullptr, 1}}));
    glue_standin_set_net(nullptr, nullptr);
    EXPECT_EQ(g_told, (std::vector<std::string>{"close 11"}));
    EXPECT_EQ(PluginInfoGet(record)->state, kPluginIdle);
    ASSERT_EQ(g_object_requests.size(), 2u);
    EXPECT_EQ(g_object_types, (std::vector<std::string>{" ", " "})) << "no multipart, no type";
    EXPECT_EQ(g_object_requests[1].first, "http://127.0.0.1/o.bin");
    EXPECT_EQ(g_object_reloads, (std::vector<int32_t>{0, 1})) << "the second past the cache";
    for (NqMID* a : g_object_actions)
        RequestRelease(a);
    g_object_actions.clear();
}

} // namespace
