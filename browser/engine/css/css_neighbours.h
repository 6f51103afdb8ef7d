// What the style module asks of show control, the card display and the layout engine.
// css_show_standin.cpp gives the show context's part its least form until it lands; its test
// hooks are at the end.
#pragma once

#include <cstdint>

// A style sheet of the shown page: its text (a new handle) when at hand, else 0, with a status:
// 2 ready, 3 requested earlier and not ready, 4 no URL, 8 not fetched (fetch 0), 0 started.
uint32_t ShowLoadStyleSheet(const char* relativeUrl, int32_t fetch, int32_t* status);
// The shown context's mark that its sheets changed (a sheet or an import arrived).
int32_t ShowStyleSheetsChanged();
void ShowSetStyleSheetsChanged(int32_t changed);
// Style-sheet requests of the shown context in flight.
int32_t ShowStyleSheetRequests();
// The page base URL that sheets and images resolve against ("" none).
const char* ShowPageBaseUrl();
// The shown context, and the card display's relayout of the top window showing it.
uint32_t ShowShownContext();
void UICardRelayout(uint32_t context);

// The layout engine: the element an open element's snapshot (an item of the layout's ancestor
// list) stands for.
int32_t LayoutSnapshotElement(uint32_t snapshot);

// --- the stand-in's test hooks ---------------------------------------------------------------
// The sheets the stand-in serves: a fetcher (absolute URL, status out) giving a new text handle
// or 0; without one nothing is fetched (status 4). Texts once fetched are kept by URL.
using CssSheetFetcher = uint32_t (*)(const char* url, int32_t* status);
void css_standin_set_fetcher(CssSheetFetcher fetcher);
void css_standin_set_base(const char* url);
int32_t css_standin_fetches();   // fetcher calls
int32_t css_standin_relayouts(); // relayouts asked
void css_standin_reset();        // fetcher, base, kept sheets, counters and the mark cleared
