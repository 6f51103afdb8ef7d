// Popups: windows of the interface manager laid over the card, each a small built-in WML deck
// laid out as a nested (framed) list: the soft-key menu, the symbol table of text entry and
// option lists; their keys, and the page view's questions about scroll extents and resizing.
#pragma once

#include <cstdint>

struct NqMID;
struct UISoftKeyEntry;

// Popup window types beyond those of wm.h.
enum : uint32_t { kUIWindowInputModes = 5, kUIWindowInfo = 7, kUIWindowSymbols2 = 8 };
// Symbol table modes.
enum : int16_t { kUISymbolGrid = 0x20, kUISymbolAddress = int16_t(0x8000) };
// Nested kinds and position codes of popup layouts.
enum : int32_t { kUINestedMenu = 2, kUINestedGrid = 4, kUIPosRightBottom = 4 };

// The popup decks (WBXML 1.0, public id 1) in new handles (counted in the engine budget by the
// popup layout that takes them); null when memory runs out. The soft-key menu lists, in order, the
// labels of the entries of slots 2-21 that are shown (visible, labelled and not free), each an
// option whose onpick is its running number from 1. The symbol deck of mode 0x20 is the symbol
// grid, of 0x8000 the web address shortcuts; any other mode has none.
NqMID* UIPopupBuildSoftKeyDeck(const uint32_t* softKeys, int32_t count);
NqMID* UIPopupBuildSymbolDeck(int16_t mode);
// A deck of one card whose paragraph holds the text (null without text or memory).
NqMID* UIPopupBuildTextDeck(const char* text);

// Lays the deck out in the top window (which takes the handle and counts it in the engine
// budget) as a nested list of `nestedKind`
// placed by `position`; width 0 measures the deck's select (at most the view's width).
// cacheFlag/cacheBuffer: an optional copy of the laid-out list record reused while the flag is set.
void UIPopupLayout(NqMID* deck, int32_t nestedKind, int32_t position, int32_t layoutWord,
                   int16_t width, int16_t height, int32_t* cacheFlag, void* cacheBuffer);
// The soft-key menu and the symbol table over the top card; refused (1 answered only when
// opened) without a card window below.
int32_t UISoftKeyMenuOpen();
int32_t UISymbolTableOpen();
// Key handling of the popup on top: 1 handled. Every popup needs a card below it.
int32_t UIPopupKey(int32_t key);
int32_t UIPopupKeyMenu();
// Inserts text into the inline text entry of the card below (none in this build: the key is
// reported not consumed); the focused drawable is marked changed.
void UIPopupInsertText(const char* text);
void UIPopupNothing();
// A command of a text entry's input-mode menu: the entry's symbol-table command (its mode with
// flag 0x20) or web-address command (flag 0x8000) switches the entry to that mode and opens the
// symbol table in that mode; any other command is the name of the entry's new mode. Nothing
// without an entry or with an empty command. 1 when the entry took the mode (or the table opened).
int32_t UITextEntryCommand(NqMID* entry, const char* command);
// The same for the top window's inline text entry; the card's soft keys are assigned again when
// the command was taken.
int32_t UITextEntryCommandPublic(const char* command);
// The top card's scroll extents: the content height, how far it is scrolled, and what lies
// below the view (0 when nothing). All 0 without a window.
void UIGetScrollExtents(int32_t* contentOut, int32_t* offsetOut, int32_t* restOut);
// The page view was resized (event 46 posted) or asks for a layout again (event 7).
void UIRelayoutRequest(int32_t resized);

// What popups report to a listener (browse deck, tests): a popup opened (its window type), the
// top popup closed.
struct UIPopupListener {
    void (*opened)(uint32_t type);
    void (*closed)();
};
void UISetPopupListener(const UIPopupListener* listener);
// A window of `type` is being closed (however it goes): popups of types 3-8 are reported.
void UIPopupReportClosed(uint32_t type);
