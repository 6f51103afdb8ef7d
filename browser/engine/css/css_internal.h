// The records of the style module. Each lives in an engine handle fixed for its life, so a
// record is reached from its handle word at any time; texts are NUL-terminated handles.
#pragma once

#include <cstdint>

#include "browser/engine/css/css.h"

struct WBXMLDoc;

struct CssDecl {
    int32_t property;
    uint32_t value; // text handle owned by the list
};
struct CssDeclList {
    uint16_t capacity;
    uint16_t count;
    CssDecl entries[1];
};

enum : uint16_t { kCssQualNone = 0, kCssQualClass = 1, kCssQualPseudo = 2, kCssQualId = 3 };
constexpr int32_t kCssParts = 5;

struct CssPart {
    uint8_t child;   // stands before a '>': the direct parent of the part after it
    uint16_t code;   // 0 any element
    uint16_t repeat;
    uint16_t qualKind;
    uint32_t qualText; // handle or 0
};
struct CssSelector {
    WBXMLDoc* doc;
    int32_t element; // style-attribute selectors: the element of the attribute
    int32_t refs;
    uint16_t code;
    uint8_t universal;
    uint8_t mask[10]; // bit P: some rule with this selector sets property P (0-79)
    uint8_t hashed;   // hash holds the parts' hash (parts are not changed once compared)
    uint32_t hash;
    CssPart parts[kCssParts];
};
struct CssRule {
    uint32_t specificity;
    uint32_t order;
    uint32_t selector; // retained
    uint32_t decls;    // CssDeclList handle or 0
    uint32_t next;
    uint8_t flags; // bit 0 '.' inside a qualifier, bit 1 ':'
    uint8_t qualified; // some part carries a qualifier
    uint8_t mask[10];  // the selector's property bits, kept with the rule for the search
};
struct CssRuleList {
    uint16_t code;
    uint8_t flag; // a universal selector was added
    uint32_t rules;
    uint32_t next;
};
constexpr uint32_t kCssStyleMagic = 0x43535359;
struct CssDocStyle {
    uint32_t magic;
    WBXMLDoc* doc;
    uint32_t sheetUrl; // the external sheet being parsed (absolute), or 0
    uint32_t baseUrl;
    uint32_t lists;
    uint32_t universal;
    uint32_t attrDecls;
    uint32_t attrSelector;
    int32_t attrElement; // -1 none
    uint32_t attrText;
    int32_t listElement; // -1 none
    uint32_t listCache;
    int32_t codes[32]; // its nearest ancestors' element codes, nearest last
    int32_t codeCount;
    int32_t idElement; // -1 none
    uint32_t id, cls;
    uint32_t sequence;
    int32_t ruleCount;
    uint32_t loaded; // handle: the URLs of the sheets loaded, NUL-separated
    int32_t loadedLength;
    int32_t depth;   // sheets being parsed inside each other
    int32_t sheets;  // sheets loaded
    // The rules of listCache that match the element asked last without a pseudo-class, for
    // ruleCount rules in the style (-1: not gathered).
    int32_t matchedFor;
    int32_t matchedCount;
    uint32_t matched[kCssMaxRules];
};

// Handles and texts.
template <typename T>
T* css_rec(uint32_t handle);
uint32_t css_alloc_fixed(int32_t size);
void css_free(uint32_t handle);
uint32_t css_text(const char* text, int32_t length);
uint32_t css_blank(int32_t length); // length + 1 zero bytes
const char* css_str(uint32_t handle); // "" for 0
// css_str with the handle locked, for a call that allocates while it reads the text; css_unhold
// unlocks it (both ignore 0).
const char* css_hold(uint32_t handle);
void css_unhold(uint32_t handle);
CssDocStyle* css_style(uint32_t style); // null unless a document style

// Declaration lists.
uint32_t CssDeclGet(uint32_t list, int32_t property); // the value handle (the list's) or 0
bool CssDeclAppend(uint32_t* list, int32_t property, uint32_t value);
bool CssDeclReplace(uint32_t list, int32_t property, uint32_t value);
void CssDeclFree(uint32_t list);

// Values and declarations.
uint32_t CssReadValue(const char* text, int32_t length, int32_t mode, int32_t inBlock,
                      CssDocStyle* style);
uint32_t CssMakeUrlValue(const char* text, int32_t length, CssDocStyle* style, int32_t wrap);
void CssParseDeclarations(int32_t styleAttr, uint32_t selector, const char* text,
                          int32_t length, uint32_t style);
bool CssIsColour(const char* token, int32_t length);

// Selectors and rules.
uint32_t CssSelectorNew(WBXMLDoc* doc);
void CssSelectorRetain(uint32_t selector);
void CssSelectorRelease(uint32_t selector);
// Parses one selector of a group: 0 for the dropped forms.
uint32_t CssSelectorParse(WBXMLDoc* doc, const char* text, int32_t length);
uint32_t CssSpecificity(uint32_t selector, uint8_t* flags);
bool CssSelectorEqual(uint32_t a, uint32_t b);
int32_t CssAddRule(int32_t styleAttr, uint32_t style, uint32_t selector, int32_t property,
                   uint32_t value);
void CssRuleListFree(uint32_t list);
// The winner of one list for an element whose ancestors have the element codes given (nearest
// last), or 0.
// The rules of a list whose selectors match the element without a pseudo-class (at most room,
// into out): their count; CssBestMatched picks the winner for a property among them.
int32_t CssMatchRules(const char* id, const char* cls, uint32_t list, const int32_t* codes,
                      int32_t count, uint32_t* out, int32_t room);
uint32_t CssBestMatched(const uint32_t* rules, int32_t n, int32_t property);
uint32_t CssBestRule(const char* id, const char* cls, const char* pseudo, uint32_t list,
                     const int32_t* codes, int32_t count, int32_t property);
// Does a class qualifier name the element's class (all names of a several-name qualifier)?
bool CssClassMatches(const char* qualifier, bool multi, const char* cls);
int32_t CssCodeOfName(WBXMLDoc* doc, const char* name, int32_t length); // -1 none

// Sheets.
bool CssMediaApplies(const char* media, int32_t length);
void CssLoadSheetUrl(WBXMLDoc* doc, uint32_t style, const char* url, int32_t length,
                     int32_t loadFlag);

template <typename T>
T* css_rec(uint32_t handle) {
    extern void* css_data(uint32_t handle);
    return static_cast<T*>(css_data(handle));
}

// A URL of a sheet resolved: against the sheet being parsed (itself against the base or the
// page), else the style's base URL, else the page. A new handle or 0.
uint32_t CssResolveUrl(CssDocStyle* style, uint32_t url);
