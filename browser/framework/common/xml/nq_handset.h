// The handset description: handset.xml (resource 1500 of the system resources) read once, on
// first use or by nq_handset_Start, into one record; queries answer from that record.
#pragma once

#include <cstdint>

struct NqHandsetInfo {
    uint16_t keys[16]; // bit k set when key code k exists
    uint32_t softkeyFlags;
    uint32_t scrollIndicatorFlags; // bit 0 "indicate-legal"
    uint32_t softkeyScrollStyle;
    uint32_t globalScrollStyle;
    uint8_t navLeft;
    uint8_t navRight;
    uint8_t softkeyCount;
    uint8_t inputModeCaseDisplay;
    uint8_t scrollIndicatorStyle;
    uint8_t scrollbarStyle;
    uint8_t intentIconStyle;
    uint8_t titleDisplay;
    uint8_t centerKeyIndicatorStyle;
    uint8_t cascadingPopup;
};

enum : uint32_t {
    kNqSoftkeyDedicatedBack = 1u << 0,
    kNqSoftkeyDisplayMenuLabel = 1u << 1,
    kNqSoftkeyCenterKeyFirstOption = 1u << 2,
    kNqSoftkeyRemoveDisabledItems = 1u << 3,
    kNqSoftkeyDisableMenuTransitions = 1u << 4,
    kNqSoftkeyEndKeyDismissPopup = 1u << 5,
    kNqScrollIndicateLegal = 1u << 0,
};

constexpr uint32_t kNqHandsetResourceId = 1500;

const NqHandsetInfo* nq_handset_Get();
void nq_handset_Start();
int32_t nq_handset_Stop(int32_t value);
bool nq_handset_HasKey(uint32_t keyCode);
int32_t nq_handset_GetSoftkeyCount(uint32_t* flags);
int32_t nq_handset_GetScrollIndicatorStyle(uint32_t* flags);
int32_t nq_handset_GetScrollbarStyle();
int32_t nq_handset_GetInputModeCaseDisplay();
int32_t nq_handset_GetIntentIconStyle();
int32_t nq_handset_GetTitleDisplay();
int32_t nq_handset_GetCenterKeyIndicatorStyle();
uint32_t nq_handset_GetSoftkeyScrollStyle();
uint32_t nq_handset_GetGlobalScrollStyle();
bool nq_handset_IsCascadingPopup();
int32_t nq_handset_GetNavigation(uint32_t keyCode);
