// Form controls and their variables: initial values and states when a card is laid out, the
// commit of controls into WML variables (plain) or form-scoped ones (an XHTML form's fields),
// the post data of a submission with its field-kind string, and the card state record that
// keeps form values and the focus across a relayout.
//
// Variable lists are those of browser/engine/framework/util/vars.h, passed as slots (a list may
// be replaced by a larger one). A form key is the element of the XHTML form that holds a
// control, 0 outside a form; a keyed control's variable is its name followed by the three
// characters of the key's low 16 bits (VarsMakeScopedName).
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"

struct WBXMLDoc;
struct NqMID;

// Field flags of a text entry (Drawable::fieldFlags).
enum : uint8_t {
    kFieldEditing = 1 << 0,   // being edited: a commit of the item waits
    kFieldSecureUrl = 1 << 2, // " https:" is stored as "proxys:"
    kFieldFile = 1 << 3,      // a file field: its path only from the user's pick
    kFieldPicked = 1 << 4,    // the file field's value is the user's pick
};

// Presentation codes of a select as it and its options carry them
// (LayoutSelectPresentation): with 7, 11 and 18 the option under the cursor is the choice, with
// 12 the selected option; 8 and 14 commit nothing.
enum : uint8_t {
    kSelectFollowsCursor = 7, // a single choice
    kSelectList = 8,
    kSelectMultiple = 9,
    kSelectPopup = 11,
    kSelectRadio = 12,
    kSelectHinted = 14,
    kSelectAlpha = 18,
};
// Whether the option under the cursor is the choice of a select of this code.
inline bool SelectFollowsCursor(uint8_t code) {
    return code == kSelectFollowsCursor || code == kSelectPopup || code == kSelectAlpha;
}

// An initial text is cut to this many characters (UTF-8 sequences).
constexpr int32_t kFieldInitialMax = 1024;
// The message of a submission whose post data could not be built whole.
constexpr int32_t kPostDataTooLarge = 7724;

// The post data being built: name=value pairs joined by '&', %-escaped, and one field-kind
// character per field ('f' a file field, 'n' any other). Either may be null (not built).
struct PostSlots {
    NqMID* body;
    NqMID* kinds;
    int32_t failed; // an append ran out of the engine budget: the body is not whole
};
void PostSlotsInit(PostSlots* post); // both strings empty
void PostSlotsFree(PostSlots* post);

// Appends one field: "&" when the body holds more than one character, the escaped name, "=",
// the escaped value (none: nothing after "="); 'f' or 'n' to the kinds.
void DrawVarsAppendPostField(const char* name, const char* value, PostSlots* post, int32_t file);
// Sets the variable (form-scoped for a non-zero key, else plain), then appends the field.
void DrawVarsSetAndPost(const char* value, const char* name, NqMID** plain, NqMID** form,
                        PostSlots* post, uint32_t formKey, int32_t file);
// Adds the value to a ';'-separated list variable unless it is already one of its tokens, then
// appends the field.
void DrawVarsAddToListAndPost(const char* value, const char* name, NqMID** plain, NqMID** form,
                              PostSlots* post, uint32_t formKey);
// Removes every token equal to value from the list variable (created empty when unset).
void DrawVarsRemoveFromList(const char* value, const char* name, NqMID** list, uint32_t formKey);
// True when value is one of the ';'-separated tokens of list (exact).
bool DrawVarsHasToken(const char* list, const char* value);

// The layout's view of a control: its document, computed style and variable lists.
struct FormContext {
    WBXMLDoc* doc;
    uint32_t style;
    NqMID** plain;
    NqMID** form;
};

// The initial text of a text entry (a new handle, the caller's, or null), or, for a check box,
// radio button or option, *checked set to 1 when it starts checked (null returned).
// `selection` is the select's selection string for an option (may be null).
NqMID* DrawVarsGetInitialValue(const Drawable* d, const FormContext* ctx, int32_t* checked,
                               const char* selection, int32_t fromVariablesOnly,
                               int32_t applyDefaults);
// Whether a text entry takes a candidate text: a maximum length bounds it in characters.
bool DrawVarsFieldAccepts(const Drawable* d, const char* text);

// The selection string of a select (n options: n characters 't' or 'f', then NUL), a new handle.
NqMID* SelectInitState(int32_t select, const FormContext* ctx, int32_t multiple, uint32_t formKey,
                       int32_t applyDefaults);
int32_t SelectCountOptions(WBXMLDoc* doc, int32_t select);
// An option's value: its "value", else (in a form) its first text; else, in index mode, its
// 1-based index as decimal. A new handle or null.
NqMID* OptionValueOrIndex(WBXMLDoc* doc, uint32_t style, int32_t element, uint32_t formKey,
                          int32_t index, int32_t valueMode, int32_t indexMode);
NqMID* ElementTextContent(WBXMLDoc* doc, int32_t element);
NqMID* ElementFirstText(WBXMLDoc* doc, int32_t element);
// A text with each tab replaced by spaces up to the next multiple of 6 columns (columns in
// bytes from the last CR or LF): a new handle.
NqMID* ExpandTabs(const char* text);

// The radio-group cache of a commit walk: the select whose names it holds.
struct RadioGroupCache {
    int32_t select; // -1 empty
    NqMID* name;
    NqMID* iname;
};

// Commits one drawable: live, fresh and form lists (slots, may be null), the post data (may be
// null), the form filter (0 none), the focused flag and the walk's cache.
void DrawVarsCommitDrawable(const Drawable* d, WBXMLDoc* doc, uint32_t style, NqMID** live,
                            NqMID** fresh, NqMID** form, PostSlots* post, uint32_t filter,
                            int32_t focused, RadioGroupCache* cache);
// Commits every item of a list; the fresh values are merged into *live. With post data: 0, or
// kPostDataTooLarge when the body could not be built whole (the body is then released).
int32_t DrawVarsCommitList(DrawList* list, WBXMLDoc* doc, NqMID** live, NqMID** form,
                           uint32_t filter, PostSlots* post);
// Commits one item into the list's own variable lists (skipped while it is being edited).
void DrawVarsCommitItem(DrawList* list, int32_t index, WBXMLDoc* doc);
// Appends a control and commits it: its index, or -1.
int32_t DrawListAppendControl(DrawList* list, uint32_t drawable, WBXMLDoc* doc);

// The form key of the control being laid out: the nearest open form element, or 0.
uint32_t LayoutFormKey(const LayoutState* state);
// Sets up a laid-out control's value or state from the lists (layout time).
void LayoutInitControl(Drawable* d, LayoutState* state);
// Marks the options of a laid-out select from its selection string.
void LayoutInitSelect(Drawable* select, LayoutState* state, int32_t multiple);
// The same for options laid out into `options` from index `first` (a multiple select's options
// in the card's own list); first -1: the select's own list, whose current option is set.
void LayoutInitOptions(DrawList* options, int32_t first, int32_t select, uint32_t formKey,
                       LayoutState* state, int32_t multiple, uint8_t code);

// A file field's path, from the user's own pick in the file picker; the only way a path gets
// into a file field.
void DrawVarsSetPickedFile(Drawable* d, const char* path);

// Card state: a LayoutSavedCard handle (the caller's) of the list's focus, form values and
// kept pictures and plug-ins; given to the next layout of the same card as its saved state.
uint32_t DrawVarsSaveCardState(DrawList* list, WBXMLDoc* doc, int32_t editFlag);
void DrawVarsSaveFocus(uint32_t cardState, DrawList* list, WBXMLDoc* doc, int32_t editFlag);
void DrawVarsFreeCardState(uint32_t cardState);
// Whether a saved state belongs to this layout: the same card and the same number of controls.
bool DrawVarsCardStateFits(const LayoutSavedCard* saved, const DrawList* list);
// A fingerprint of a compiled document (its body and string table).
uint32_t DrawVarsDocumentKey(const WBXMLDoc* doc);
// The number of form controls of a list (the state record's fingerprint).
int32_t DrawListControlCount(DrawList* list);
