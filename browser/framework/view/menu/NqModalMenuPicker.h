// The modal menu picker: a list in a modal dialog layer of the current application that answers
// with an event. The caller hands over a data source, a prepared response event and the name of
// an integer parameter; picking a row adds the integer (the row by default) to the event, posts
// it and closes; cancelling posts the event without it. Two ready uses: a list of strings, and a
// language list whose answer is the picked locale's code.
#pragma once

#include <cstdint>

#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/text/nq_string_bag.h"

class NqEvent;
class NqMenuView;
struct NqMID;

namespace NqModalMenuPicker {

// Adds the answer for the picked row to the response event.
using AnswerProc = void (*)(NqDataSource* source, NqEvent* response, const char* name,
                            int32_t row);
// The default answer: the row as a named 32-bit integer.
void AnswerRow(NqDataSource* source, NqEvent* response, const char* name, int32_t row);

// Shows the source (a reference is taken) with the initial row selected (clamped to the rows);
// the response event is the picker's from here on. A source without rows posts the response
// at once and shows nothing. Answers the menu view shown (nil for none).
NqMenuView* Show(NqDataSource* source, NqEvent* response, const char* name, int32_t initialRow,
                 AnswerProc answer = AnswerRow);
NqMenuView* PickString(const char* const* strings, int32_t count, NqEvent* response,
                       const char* name, int32_t initialRow);
// The locale set is a handle of 16-bit codes (even size; nil: all the device's locales), taken
// over by the picker; a negative current code is the device's current locale. A set without a
// supported code shows and posts nothing (the response stays the caller's).
NqMenuView* PickLanguage(NqEvent* response, const char* name, NqMID* localeSet,
                         int32_t currentCode);

} // namespace NqModalMenuPicker

// The string list: one row per string in order (duplicates kept), only the string column.
class NqStringListDataSource : public NqDataSource {
  public:
    NqStringListDataSource(const char* const* strings, int32_t count);
    int32_t getRowCount() override;
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;

  private:
    NqStringBag fStrings;
};

// The language list: the locales of a set (or all the device's), their display names as rows.
class NqLanguageDataSource : public NqDataSource {
  public:
    explicit NqLanguageDataSource(NqMID* localeSet); // takes the set over
    ~NqLanguageDataSource() override;
    int32_t getRowCount() override;
    int32_t getFieldCount(int32_t kind) override;
    bool getString(NqString* out, int32_t number, int32_t row) override;
    int32_t getInteger(int32_t number, int32_t row) override;
    // The row's locale code, -1 for a row out of range.
    int32_t localeAt(int32_t row);

  private:
    NqMID* fLocaleSet;
};
