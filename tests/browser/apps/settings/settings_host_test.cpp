// The settings engine on uidemo's host loop: requests naming an element or none, lists whose
// children are all disabled, Back on the first screen, a second request over open screens, the
// ordered list's ranks (shown high to low, moved, saved, discarded on a Yes), the depth limit of
// the stack and of the tree, and types the engine does not know.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/apps/settings/NaSettingList.h"
#include "browser/apps/settings/NaSettingOptions.h"
#include "browser/apps/settings/NaSettingTextEdits.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/apps/settings/NaSettingsStore.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// Values in a map, the tree from a text; counts what reaches it.
class MapStore : public NaSettingsStore {
  public:
    bool getString(const char* key, NqString* out) override {
        auto it = strings.find(key);
        if (it == strings.end()) return false;
        out->set(it->second.c_str());
        return true;
    }
    bool setString(const char* key, const char* text) override {
        strings[key] = text;
        return true;
    }
    bool getInt(const char* key, int32_t* out) override {
        auto it = ints.find(key);
        if (it == ints.end()) return false;
        *out = it->second;
        return true;
    }
    bool setInt(const char* key, int32_t value) override {
        ints[key] = value;
        writes.push_back(std::string(key) + "=" + std::to_string(value));
        return true;
    }
    bool getBool(const char* key, bool* out) override {
        auto it = bools.find(key);
        *out = it != bools.end() && it->second;
        return it != bools.end();
    }
    bool loadTree(NqRODom* dom) override {
        return dom->parseText(tree.c_str(), int32_t(tree.size()), nullptr, true);
    }
    NqImage* getDefaultIcon(int32_t) override { return nullptr; }

    std::string tree;
    std::map<std::string, std::string> strings;
    std::map<std::string, int32_t> ints;
    std::map<std::string, bool> bools;
    std::vector<std::string> writes;
};

class TestSettingsApp : public NaSettingsApp {
  public:
    explicit TestSettingsApp(MapStore* store) : fStore(store) { store->AddRef(); }
    ~TestSettingsApp() override { fStore->Release(); }
    NaSettingsStore* getStore() override { return fStore; }

  private:
    MapStore* fStore;
};

// The labels of a list's rows.
std::vector<std::string> rows(NqDataSource* source) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < source->getRowCount(); i++) {
        NqString s;
        source->getString(&s, 0, i);
        out.push_back(s.text());
    }
    return out;
}

const char kTree[] =
    "<setting type='list' name='root' title='Settings'>"
    "<setting type='list' name='images' label='Images' hint='img'>"
    "<setting type='message' name='about-images' label='About images' message='Pictures'/>"
    "</setting>"
    "<setting type='list' name='gone' label='Gone'>"
    "<setting type='message' name='g1' label='G1' message='x' enabled-prov='feature.off'/>"
    "<setting type='message' name='g2' label='G2' message='x' disabled-prov='feature.on'/>"
    "</setting>"
    "<setting type='message' name='hidden' label='Hidden' message='x' disabled-prov='missing.key'/>"
    "<setting type='orderedlist' name='order' label='Order' description='Most used first'>"
    "<item name='rank.a' value='A'/><item name='rank.b' value='B'/><item name='rank.c' value='C'/>"
    "</setting>"
    "</setting>";

class Settings : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        NqJustifyLayout::RegisterFactory();
        store_ = new MapStore;
        store_->tree = kTree;
        store_->bools = {{"feature.off", false}, {"feature.on", true}};
        store_->ints = {{"rank.a", 3}, {"rank.b", 1}, {"rank.c", 2}};
        store_->strings = {{"img", "Show images"}};
    }
    void TearDown() override {
        app_ = nullptr;
        store_->Release();
        NqJustifyLayout::UnregisterFactory();
        ViewSuite::TearDown();
    }
    void launch() {
        app_ = new TestSettingsApp(store_);
        uidemo::harness_launch(app_);
        uidemo::harness_run(0);
    }
    // A request as another application sends it.
    void request(const char* url) {
        NqServiceEvent* r = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app_->getSinkID());
        r->setURL(url);
        NqEvent::Post(r);
        uidemo::harness_run(50);
    }
    void command(uint32_t c) {
        NqEvent::Post(new NqCmdEvent(c, 0, app_->getSinkID()));
        uidemo::harness_run(50);
    }
    std::vector<std::string> stack() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < app_->getDepth(); i++) names.push_back(app_->at(i)->getName());
        return names;
    }
    MapStore* store_ = nullptr;
    TestSettingsApp* app_ = nullptr;
};

TEST_F(Settings, RequestsOpenTheNamedElementOrTheRoot) {
    launch();
    request("settings:nothing-here");
    EXPECT_EQ(stack(), std::vector<std::string>{"root"});
    EXPECT_STREQ(app_->getTitle(), "Settings");
    auto* root = static_cast<NaSettingList*>(app_->getRoot());
    // The list whose children are all disabled is dropped; so is the child a missing key
    // does not disable... it stays: a missing "disabled-prov" setting counts as false.
    EXPECT_EQ(rows(root->getSource()), (std::vector<std::string>{"Images", "Hidden", "Order"}));
    NqString value;
    ASSERT_TRUE(root->getSource()->getString(&value, 1, 0));
    EXPECT_STREQ(value.text(), "Show images") << "the hint's value under the label";
    ASSERT_NE(root->getMenu(), nullptr);
    EXPECT_EQ(root->getMenu()->getSelection(), 0);

    // Opening a row stacks it; a second request closes both before opening its element.
    command(NaSettingElement::kOpenCommand);
    EXPECT_EQ(stack(), (std::vector<std::string>{"root", "images"}));
    EXPECT_STREQ(app_->getTitle(), "Images");
    NqViewLayer* covered = app_->at(0)->getView();
    ASSERT_NE(covered, nullptr);
    EXPECT_FALSE(covered->isVisible()) << "the covered screen is hidden";
    request("settings:/order");
    EXPECT_EQ(stack(), std::vector<std::string>{"order"});
    EXPECT_EQ(uidemo::harness_container()->getTopLayer(nullptr), app_->getCurrent()->getView())
        << "the closed screens' layers are off the container";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Settings, BackOnTheFirstScreenQuitsAndKeepsIt) {
    launch();
    request("settings:");
    command(NaSettingElement::kOpenCommand);
    command(NaSettingElement::kBackCommand);
    EXPECT_EQ(stack(), std::vector<std::string>{"root"});
    EXPECT_STREQ(app_->getTitle(), "Settings");
    EXPECT_TRUE(app_->at(0)->getView()->isVisible()) << "uncovered";
    // The first screen's Back quits the application with the screen still on the stack.
    NqEvent::Post(new NqCmdEvent(NaSettingElement::kBackCommand, 0, app_->getSinkID()));
    uidemo::harness_run(200);
    EXPECT_EQ(uidemo::harness_container(), nullptr);
    app_ = nullptr;
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Settings, OrderedListRanksMoveSaveAndDiscard) {
    launch();
    request("settings:");
    static_cast<NaSettingList*>(app_->getRoot())->getMenu()->setSelection(2);
    command(NaSettingElement::kOpenCommand);
    auto* order = static_cast<NaSettingOrderedList*>(app_->getCurrent());
    ASSERT_STREQ(order->getName(), "order");
    NqString value;
    ASSERT_TRUE(app_->getRoot()->find("order")->getValueText(&value));
    EXPECT_EQ(rows(order->getSource()), (std::vector<std::string>{"1. A", "2. C", "3. B"}))
        << "ranks 3, 1, 2 shown high to low";
    NqString first;
    ASSERT_TRUE(order->getValueText(&first));
    EXPECT_STREQ(first.text(), "A");
    NqSoftKeys* keys = order->getView()->getSoftKeys();
    ASSERT_NE(keys, nullptr);
    NqSKItem* up = keys->findCommand(NaSettingElement::kMoveUpCommand, 0, app_->getSinkID());
    NqSKItem* down = keys->findCommand(NaSettingElement::kMoveDownCommand, 0, app_->getSinkID());
    ASSERT_TRUE(up && down);
    EXPECT_FALSE(up->isEnabled()) << "nothing above row 0";
    EXPECT_TRUE(down->isEnabled());

    // Move Up on the last row swaps ranks 1 and 2.
    order->getMenu()->setSelection(2);
    command(NaSettingElement::kMoveUpCommand);
    EXPECT_EQ(rows(order->getSource()), (std::vector<std::string>{"1. A", "2. B", "3. C"}));
    EXPECT_EQ(order->getMenu()->getSelection(), 1) << "the selection follows the item";
    EXPECT_TRUE(order->isModified());
    EXPECT_TRUE(store_->writes.empty()) << "nothing stored before Save";

    // Back with a change asks first; No keeps the screen, Yes closes it unsaved.
    command(NaSettingElement::kBackCommand);
    EXPECT_EQ(stack(), (std::vector<std::string>{"root", "order"})) << "asked, not closed";
    NqEvent* no = NqCommonDialog::NewEvent(NqCommonDialog::kNegative, app_->getSinkID());
    no->addInt(NaSettingElement::kDialogParam, 1);
    NqEvent::Post(no);
    uidemo::harness_run(50);
    EXPECT_EQ(app_->getDepth(), 2);
    NqEvent* unmarked = NqCommonDialog::NewEvent(NqCommonDialog::kPositive, app_->getSinkID());
    NqEvent::Post(unmarked); // another dialog's Yes
    uidemo::harness_run(50);
    EXPECT_EQ(app_->getDepth(), 2) << "a Yes without the engine's mark closes nothing";

    // Save stores both moved ranks and nothing else.
    command(NaSettingElement::kSaveCommand);
    EXPECT_EQ(store_->writes, (std::vector<std::string>{"rank.b=2", "rank.c=1"}));
    EXPECT_EQ(stack(), std::vector<std::string>{"root"});
    request("settings:order");
    order = static_cast<NaSettingOrderedList*>(app_->getCurrent());
    EXPECT_EQ(rows(order->getSource()), (std::vector<std::string>{"1. A", "2. B", "3. C"}))
        << "read back from the store";
    // A discarded move: the ranks go back to the saved ones.
    order->getMenu()->setSelection(1);
    command(NaSettingElement::kMoveUpCommand);
    EXPECT_EQ(rows(order->getSource()), (std::vector<std::string>{"1. B", "2. A", "3. C"}));
    order->AddRef();
    app_->CloseAll();
    EXPECT_EQ(rows(order->getSource()), (std::vector<std::string>{"1. A", "2. B", "3. C"}));
    EXPECT_FALSE(order->isModified());
    order->Release();
    EXPECT_EQ(store_->writes.size(), 2u);
    // The dialog shown for the first Back is answered by the harness's stop.
    EXPECT_EQ(new_asserts(), 0u);
}

// A chain of lists nested n deep, each with a message at the bottom.
std::string nested(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "<setting type='list' name='l" + std::to_string(i) + "' label='L" +
             std::to_string(i) + "'>";
    s += "<setting type='message' name='leaf' label='Leaf' message='m'/>";
    for (int i = 0; i < n; i++) s += "</setting>";
    return s;
}

TEST_F(Settings, DeepTreesAndUnknownTypesLoseOnlyTheirNodes) {
    const std::string unknown =
        "<setting type='list' name='root' label='R'>"
        "<setting type='gauge' name='odd' label='Odd'><setting type='message' name='in' message='m'/></setting>"
        "<setting type='message' name='ok' label='Ok' message='m'/>"
        "<setting name='untyped' label='U'/>"
        "</setting>";
    struct Case {
        std::string tree;
        std::vector<std::string> rootRows; // empty: no root at all
        uint32_t asserts;
    };
    // Each request rebuilds the tree; the last one has no root left and quits.
    const Case cases[] = {
        {nested(9), {"L1"}, 0},  // ten levels with the leaf: all kept
        {unknown, {"Ok"}, 2},     // the unknown and the untyped node are reported and skipped
        {nested(10), {}, 2},     // the leaf would be the eleventh level: dropped, and with it
                                 // every list it left empty
    };
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree.substr(0, 60));
        store_->tree = c.tree;
        new_asserts();
        request("settings:");
        NaSettingElement* root = app_ ? app_->getRoot() : nullptr;
        if (c.rootRows.empty()) {
            EXPECT_EQ(root, nullptr);
            EXPECT_EQ(app_->getDepth(), 0) << "nothing opened";
            uidemo::harness_run(200);
            EXPECT_EQ(uidemo::harness_container(), nullptr) << "no root: the application quits";
            app_ = nullptr;
        } else {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(rows(static_cast<NaSettingList*>(root)->getSource()), c.rootRows);
            EXPECT_EQ(root->find("in"), nullptr) << "an unknown node's subtree goes with it";
            if (c.tree != unknown) {
                EXPECT_NE(root->find("leaf"), nullptr);
            }
            EXPECT_EQ(app_->getDepth(), 1);
        }
        EXPECT_EQ(new_asserts(), c.asserts);
    }
}

TEST_F(Settings, TheStackHoldsTenScreens) {
    // Ten levels, and a message beside the first list.
    store_->tree = nested(9);
    store_->tree.insert(store_->tree.rfind("</setting>"),
                        "<setting type='message' name='extra' label='X' message='m'/>");
    launch();
    request("settings:");
    // Open down the chain: l0 .. l8 and the leaf fill the ten slots; nothing else goes on.
    for (int i = 1; i < 10; i++) command(NaSettingElement::kOpenCommand);
    ASSERT_EQ(app_->getDepth(), kNaSettingsMaxStack);
    EXPECT_STREQ(app_->getCurrent()->getName(), "leaf");
    new_asserts();
    NaSettingElement* extra = app_->getRoot()->find("extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(app_->Push(extra));
    EXPECT_EQ(app_->getDepth(), kNaSettingsMaxStack);
    EXPECT_STREQ(app_->getCurrent()->getName(), "leaf");
    EXPECT_EQ(extra->getView(), nullptr) << "nothing made for the refused screen";
    EXPECT_EQ(new_asserts(), 1u);
    // Back all the way down to the first screen.
    for (int i = 0; i < 9; i++) command(NaSettingElement::kBackCommand);
    EXPECT_EQ(stack(), std::vector<std::string>{"l0"});
    EXPECT_EQ(new_asserts(), 0u);
}

const char kFields[] =
    "<setting type='list' name='root' title='Settings'>"
    "<setting type='textedits' name='edits' label='Timeouts'>"
    "<textedit name='t.ms' label='Timeout' datatype='S32MilliSec' s32-min='1000' s32-max='60000'/>"
    "<textedit name='t.count' label='Count' datatype='S32' s32-min='1' s32-max='300'/>"
    "<textedit name='t.name' label='Name' required='true'/>"
    "</setting>"
    "<setting type='textedits' name='odd' label='Odd'>"
    "<textedit name='o.inverted' label='Inverted' datatype='S32' s32-min='10' s32-max='5'/>"
    "<textedit name='o.free' label='Free' datatype='S32'/>"
    "</setting>"
    "</setting>";

// Fields: seconds over milliseconds, ranges, required text, and numbers their type cannot
// hold; each refused text leaves the store as it was.
TEST_F(Settings, TextEditsShowCheckAndStoreByType) {
    store_->tree = kFields;
    store_->ints = {{"t.ms", 5000}, {"t.count", 2}, {"o.inverted", 7}, {"o.free", 1}};
    store_->strings = {{"t.name", "proxy"}};
    launch();
    request("settings:edits");
    auto* edits = static_cast<NaSettingTextEdits*>(app_->getCurrent());
    ASSERT_STREQ(edits->getName(), "edits");
    ASSERT_EQ(edits->fieldCount(), 3);
    NqString summary;
    ASSERT_TRUE(edits->getValueText(&summary));
    EXPECT_STREQ(summary.text(), "5 sec");
    std::vector<std::string> shown;
    for (int32_t i = 0; i < 3; i++) {
        ASSERT_NE(edits->field(i)->edit, nullptr);
        NqString t;
        edits->field(i)->edit->getText(0, -1, &t);
        shown.push_back(t.text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "2", "proxy"}));
    EXPECT_EQ(edits->field(0)->maxCharacters, 2) << "1..60 seconds";
    EXPECT_EQ(edits->field(1)->maxCharacters, 3) << "1..300";

    struct Case {
        int32_t field;
        const char* text;
        const char* message; // nullptr: valid
    };
    const Case cases[] = {
        {0, "7", nullptr},
        {0, "0", "Value must be between 1 and 60"},
        {0, "61", "Value must be between 1 and 60"},
        {0, "2147484", "Value must be between 1 and 60"}, // times 1000 overflows
        {1, "300", nullptr},
        {1, "0", "Value must be between 1 and 300"},
        {1, "4294967297", "Value must be between 1 and 300"}, // would wrap to 1
        {1, "12a", "Value must be between 1 and 300"},
        {1, "", "Value must be between 1 and 300"},
        {2, "", "A value for Name is required."},
        {2, "x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        NqString message;
        bool ok = edits->validate(edits->field(c.field), c.text, &message);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_STREQ(message.text(), c.message);
        }
    }

    // A refused field blocks Save: nothing written, the screen stays.
    edits->field(0)->edit->setText("7");
    edits->field(1)->edit->setText("0");
    EXPECT_TRUE(edits->isModified());
    command(NaSettingTextEdits::kSaveCommand);
    EXPECT_EQ(app_->getDepth(), 1);
    EXPECT_TRUE(store_->writes.empty());
    EXPECT_EQ(store_->ints["t.ms"], 5000);
    // Fixed, Save stores seconds as milliseconds and only what changed.
    edits->field(1)->edit->setText("2");
    ASSERT_TRUE(edits->save());
    EXPECT_EQ(store_->writes, std::vector<std::string>{"t.ms=7000"});
    EXPECT_FALSE(edits->isModified());

    // A minimum above the maximum takes nothing; a field without range takes any 32-bit
    // number and refuses the rest.
    request("settings:odd");
    auto* odd = static_cast<NaSettingTextEdits*>(app_->getCurrent());
    ASSERT_STREQ(odd->getName(), "odd");
    const Case oddCases[] = {
        {0, "7", "Value must be between 10 and 5"},
        {0, "10", "Value must be between 10 and 5"},
        {1, "-2147483648", nullptr},
        {1, "2147483648", "Value must be between -2147483648 and 2147483647"},
        {1, "--1", "Value must be between -2147483648 and 2147483647"},
    };
    for (const Case& c : oddCases) {
        SCOPED_TRACE(std::string(c.text));
        NqString message;
        bool ok = odd->validate(odd->field(c.field), c.text, &message);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_STREQ(message.text(), c.message);
        }
    }
    odd->field(0)->edit->setText("7");
    EXPECT_FALSE(odd->save());
    EXPECT_EQ(store_->ints["o.inverted"], 7);
    EXPECT_EQ(new_asserts(), 0u);
}

const char kChoices[] =
    "<setting type='list' name='root' title='Settings'>"
    "<setting type='option' name='scroll' label='Scrolling' datatype='S32'>"
    "<option value='1' title='One'/><option value='2' title='Two'/><option value='5' title='Five'/>"
    "</setting>"
    "<setting type='option' name='single' label='Single'><option value='x' title='X'/></setting>"
    "<setting type='option' name='pruned' label='Pruned'>"
    "<option value='x' title='X'/><option value='y' title='Y' enabled-prov='feature.off'/></setting>"
    "<setting type='details' name='info' label='Info'>"
    "<detail detailtype='name-value' label='Secure' name='d.secure' datatype='YesNo'/>"
    "<detail detailtype='name-value' label='Pages' name='d.pages' datatype='S32' spacer='4'/>"
    "<detail detailtype='name-value' label='Host' name='d.host'/>"
    "<detail label='Read only'/>"
    "</setting>"
    "</setting>";

// Options: fewer than two (also after disabled ones) drop the element; the stored integer
// selects its option; choosing another writes it as an integer and closes. Details: Yes/No,
// integers and text as stored.
TEST_F(Settings, OptionsChooseAndDetailsShowStoredValues) {
    store_->tree = kChoices;
    store_->ints = {{"scroll", 2}, {"d.secure", 0}, {"d.pages", 12}};
    store_->strings = {{"d.host", "example.org"}};
    launch();
    request("settings:");
    auto* root = static_cast<NaSettingList*>(app_->getRoot());
    EXPECT_EQ(rows(root->getSource()), (std::vector<std::string>{"Scrolling", "Info"}));
    NqString value;
    ASSERT_TRUE(root->getSource()->getString(&value, 1, 0));
    EXPECT_STREQ(value.text(), "Two");

    command(NaSettingElement::kOpenCommand);
    auto* scroll = static_cast<NaSettingOptions*>(app_->getCurrent());
    ASSERT_STREQ(scroll->getName(), "scroll");
    ASSERT_NE(scroll->getGroup(), nullptr);
    EXPECT_EQ(scroll->getGroup()->getSelected(), 1) << "the stored 2";
    std::vector<std::string> titles;
    for (int32_t i = 0; i < 3; i++) titles.push_back(scroll->getGroup()->getLabel(i));
    EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "Five"}));
    scroll->getGroup()->setSelected(2);
    NqEvent::Post(new NqWidgetEvent(NqWidgetEvent::kSelectionChanged, 0, 2, app_->getSinkID()));
    uidemo::harness_run(50);
    EXPECT_EQ(store_->writes, std::vector<std::string>{"scroll=5"});
    EXPECT_EQ(stack(), std::vector<std::string>{"root"}) << "closed after the choice";
    ASSERT_TRUE(root->getSource()->getString(&value, 1, 0));
    EXPECT_STREQ(value.text(), "Five");

    request("settings:info");
    auto* info = static_cast<NaSettingDetails*>(app_->getCurrent());
    ASSERT_STREQ(info->getName(), "info");
    std::vector<std::string> shown;
    for (int32_t i = 0; i < info->detailCount(); i++) {
        NqString v;
        shown.push_back(info->readValue(info->detail(i), &v) ? v.text() : "-");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"No", "12", "example.org", "-"}));
    EXPECT_EQ(info->detail(1)->spacer, 4 << 16);
    store_->ints["d.secure"] = 1;
    NqString yes;
    ASSERT_TRUE(info->readValue(info->detail(0), &yes));
    EXPECT_STREQ(yes.text(), "Yes");
    EXPECT_EQ(new_asserts(), 0u);
}

// The configuration store behind the elements: a boolean is read from its stored 0 or 1 (text
// or number), a missing key reads false and answers false, and a written boolean is stored as
// the number 1 or 0.
class ConfigStore : public NaSettingsStore {
  public:
    bool loadTree(NqRODom*) override { return false; }
    NqImage* getDefaultIcon(int32_t) override { return nullptr; }
};

TEST_F(Settings, TheConfigurationStoreReadsBooleansAsZeroOrOne) {
    NqConfigAdminStart();
    ASSERT_TRUE(NqConfigSetString("browser:test.text1", "1"));
    ASSERT_TRUE(NqConfigSetString("browser:test.text0", "0"));
    ASSERT_TRUE(NqConfigSetInt("browser:test.int1", 1));
    ASSERT_TRUE(NqConfigSetInt("browser:test.int0", 0));
    auto* store = new ConfigStore;
    const struct {
        const char* key;
        bool found, value;
    } cases[] = {{"browser:test.text1", true, true},
                 {"browser:test.text0", true, false},
                 {"browser:test.int1", true, true},
                 {"browser:test.int0", true, false},
                 {"browser:test.missing", false, false}};
    for (const auto& c : cases) {
        bool value = !c.value; // overwritten either way
        EXPECT_EQ(store->getBool(c.key, &value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    for (bool written : {true, false}) {
        ASSERT_TRUE(store->setBool("browser:test.written", written));
        int32_t stored = -1;
        ASSERT_TRUE(NqConfigGetInt("browser:test.written", &stored));
        EXPECT_EQ(stored, written ? 1 : 0);
        bool back = !written;
        EXPECT_TRUE(store->getBool("browser:test.written", &back));
        EXPECT_EQ(back, written);
    }
    store->Release();
    NqConfigAdminStop();
}

// A list or an ordered list with nothing in it is empty and never shown as a row; one with a
// shown child or an item is kept.
TEST_F(Settings, ListsWithoutChildrenOrItemsAreEmpty) {
    store_->tree = "<setting type='list' name='root' label='R'>"
                   "<setting type='list' name='bare' label='Bare'/>"
                   "<setting type='orderedlist' name='none' label='None'/>"
                   "<setting type='orderedlist' name='one' label='One'><item name='rank.a' "
                   "value='A'/></setting>"
                   "<setting type='list' name='full' label='Full'>"
                   "<setting type='message' name='m' label='M' message='x'/></setting>"
                   "</setting>";
    launch();
    request("settings:");
    auto* root = static_cast<NaSettingList*>(app_->getRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(rows(root->getSource()), (std::vector<std::string>{"One", "Full"}));
    EXPECT_EQ(root->find("bare"), nullptr);
    EXPECT_EQ(root->find("none"), nullptr);
    ASSERT_NE(root->find("one"), nullptr);
    EXPECT_FALSE(root->find("one")->isEmpty());
    EXPECT_FALSE(root->find("full")->isEmpty());
}

} // namespace
