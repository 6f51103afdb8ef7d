// Objects played by plug-ins: an object's data fetched (once per context: later pages find it
// in the owner's set of loads), its information record's states (0 idle, 1 headers, 2 data, 3
// running, 4 failed or not to be loaded), the settings that keep objects, pictures and sound
// away, and the instance told about visibility, focus and activation. Records are the plug-in
// host's (browser/engine/plugin/plugin.h); the owner is the card context below.
#pragma once

#include <cstdint>

#include "browser/engine/plugin/plugin.h"

struct NqMID;
struct RequestStreamTable;
struct LayoutState;

// The owning card context of a page's objects: its current plug-in, the loads in flight and
// the objects that cannot be shown inline, the set of loads (shared by the pages of one
// navigation context) and whether it asks objects to play at once.
struct ObjectOwner {
    uint32_t current; // as PluginOwner
    uint16_t loads;
    uint16_t notInline;
    uint32_t kids; // the context's ActionSet of embedded loads
    uint8_t autoPlay;
    uint8_t refreshes; // times the card was asked to be laid out again
    uint8_t pad[2];
    uint32_t context; // the card context laid out again once its loads end (0 none)
};
// The owner of the objects a card window lays out (LayoutWindow::objects, made on first need):
// its context and the context's set of embedded loads (one reference kept), before a layout.
void ObjectWindowOwner(uint32_t window, uint32_t context, uint32_t kids);
// The window goes: its owner forgets the context and the loads (records that still hold the
// owner keep its handle, no longer its context).
void ObjectWindowOwnerFree(uint32_t* owner);

// Failure codes stored as an action's status.
constexpr int32_t kObjectNotSupported = 21, kObjectNoRoom = 25;

bool ObjectIsPict(const char* url);
uint32_t ObjectNewPluginInfo(uint32_t owner);
// Starts (or finds) the load of the record's data; the action, or null.
NqMID* ObjectLoad(uint32_t record, const RequestStreamTable* stream, int32_t reload,
                  int32_t isSound);
uint32_t ObjectStartInstance(uint32_t record, NqMID* data);
// The layout's start of an object's transfer: ObjectLoad with the object stream (a sound when
// the declared type is one); without a request manager nothing starts and the record stays idle.
struct DrawList;
void ObjectStartTransfer(uint32_t record, int32_t forceReload, DrawList* list);
void ObjectFail(NqMID* action, uint32_t record, int32_t code);
int32_t ObjectCanShowInline(uint32_t record);
// The stream handlers of an object's request (the record is the action's requester).
extern const RequestStreamTable kObjectStream;
int32_t ObjectOnHeaders(NqMID* action, int32_t status, NqMID* headers);
int32_t ObjectOnData(NqMID* action, NqMID* data);
void ObjectOnDone(NqMID* action, int32_t status);
// The instance calls: visibility (the box non-empty), focus (1 gained, 2 lost), activation.
void ObjectShowHide(uint32_t record, int32_t visible, int32_t boxNonEmpty);
void ObjectNotifyFocus(uint32_t record, int32_t code);
void ObjectFocusChanged(uint32_t oldRecord, uint32_t newRecord);
// The same for the focus moving between the drawables at two indexes of a list (-1 none): code
// 2 to a running object at the old index, then 1 to one at the new.
void ObjectFocusChanged(DrawList* list, int32_t oldIndex, int32_t newIndex);
void ObjectActivate(uint32_t record);
// Activates the object drawable's running instance (slot 9): 1 then, else 0 (not an object, a
// picture, or nothing running).
struct Drawable;
int32_t ObjectActivateItem(Drawable* d);
// The layout's records: the record a saved card keeps for the element (or the URL text of
// `url`), with one more reference; the parameter list of an object element ("display" "true",
// its classid, codetype, archive, declare, klvn-auto-play, width and height, then its param
// children), *declared set for "declare" or an auto-play request; the instance's visibility
// and preferred size (0 x 0 without a running instance).
uint32_t ObjectFindPluginInfo(uint32_t savedState, uint32_t element, uint32_t url);
uint32_t ObjectCollectParams(const LayoutState* state, int32_t element, int32_t* declared);
int32_t ObjectIsVisible(uint32_t record);
void ObjectGetSize(uint32_t record, int16_t* width, int16_t* height, int16_t available);
// The instance drawn in the object's box (slot 5); whether a running instance (not a picture's)
// shows the object's content, so that its placeholder is not drawn.
void ObjectDraw(uint32_t record, int32_t x, int32_t y, int32_t width, int32_t height,
                int32_t scrollX, int32_t scrollY);
int32_t ObjectShowsInstance(uint32_t record);
// The small questions about a drawable's object: its record (a picture's or an object box's,
// else 0); loading (a record not yet running, state below 3); markup shown by its instance (the
// type's flags exactly 2); a plug-in type (flag 0x800); auto-play asked for; whether the
// drawable's content can show inline (true without a record).
uint32_t ObjectGetPluginInfo(Drawable* d);
int32_t ObjectIsLoading(uint32_t record);
int32_t ObjectShowsMarkup(uint32_t record);
int32_t ObjectIsPluginType(uint32_t record);
// Whether the record's type has the content-type flag 0x1000 (its select key always acts).
int32_t ObjectTypeFlagged(uint32_t record);
int32_t ObjectAutoPlays(uint32_t record);
int32_t ObjectDrawableCanShowInline(Drawable* d);
// A plug-in event (type 129) for the instance: its record among the objects of the card's
// list fails (state 4, its fallback shown); true for type 129.
int32_t ObjectHandleEvent(uint16_t type, uint32_t code, DrawList* card);
// The instances of a list's objects (object boxes, pictures played by a plug-in) over the
// card's life: started once while the list is shown (slot 7; a background sound starts
// playing; not while the display is suspended), stopped when it is hidden or left (slot 6). kDrawObjectStarted marks a drawable
// whose instance was started. ObjectStart is 1 when it started one.
// An object shown as a picture plays and pauses its animation instead. ObjectStart is 0 when
// nothing started, 1 when an instance was shown (or the picture plays already), 2 when the
// picture's animation was resumed (DrawListStartObjects marks its box for the next draw at once).
enum : uint16_t { kDrawObjectStarted = 1 << 14 };
int32_t ObjectStart(Drawable* d);
void ObjectStopPlugin(Drawable* d);
void DrawListStartObjects(DrawList* list);
void DrawListStopObjects(DrawList* list);
// The engine's count of instances stopped and not started again (ObjectStopPlugin counts up,
// ObjectStart down, never below 0). While it is not 0 a card's refresh after its loads is held
// (a page hidden is not laid out under the one shown); once it is 0 again the held card context
// is taken (cleared then; 0 when none is held or instances are still stopped), which
// DrawListStartObjects lays out again after its walk. A draw list cleared clears both. The two
// queries are for the tests.
void ObjectCountStop();
void ObjectCountStart();
uint32_t ObjectTakeHeldRefresh();
void ObjectStartStateClear();
void ObjectHoldRefresh(uint32_t context); // the refresh of a card context held (0: nothing)
int32_t ObjectStoppedCount();
uint32_t ObjectHeldRefresh();
// After the list scrolled: each object told whether its box is in the view (ObjectShowHide: an
// inline view scrolled out is hidden, one scrolled back in shown again); background sounds (a
// "background" parameter of "true") are not told.
void DrawListObjectsVisibility(DrawList* list);
// An object box loaded again: its running instance destroyed (slot 8) with the data it had,
// the record idle, its data fetched again past what the context's loads keep (a load still in
// flight is not started twice). 1 when a fetch started.
int32_t ObjectReload(Drawable* d);
// An object box's or picture's parts freed: its alternative text, picture, decoded instance
// and plug-in record, the instance stopped first when asked.
void ObjectFree(Drawable* d, int32_t stopInstance);
// Starts loading the picture of a picture box (kind 24) laid out without it: not for one asked
// for already (loading), holding its picture or broken. The source URL against the page's
// base, the load through BrowserLoadImage in the card window's budget (window: its layout
// record). 1 when the load is pending (the box shows as loading), 2 when the data was there
// and the box's decoded instance made at the box's size (a picture that does not decode marks
// the box broken: load state 4, kDrawSuppressed), 0 when nothing started (no source, refused,
// not a picture type, low engine memory).
struct WBXMLDoc;
int32_t ImageStartLoad(Drawable* d, WBXMLDoc* doc, uint32_t window);
