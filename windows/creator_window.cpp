/*
 * Declares the demo data creator's window as constant data: a table of controls and a definition
 * that refers to it, handed out by reference through one accessor. The definition holds only a
 * span, so the table must come before it and keep static storage. Nothing is drawn or bound here;
 * the runtime does that from the definition.
 */
#include "windows/creator_window.h"

#include <array>

namespace fleetscan::windows::creator_window {
namespace {

using V = VariableType;

// Entries stand in equate order, 1 to 12 without gaps, and the two that carry a variable are bound
// in that same order, the number before the text. The array size must match the list: a surplus
// slot would become a default control with equate 0.
constexpr std::array<Control, 12> kControls{{
    {.equate = kRecordsLabel, .kind = Kind::kEntryLabel, .text = "&Number of Records", .box = {8, 5, 0, 0},
     .names = kRecordsEntry},
    {.equate = kRecordsEntry, .kind = Kind::kEntry, .box = {94, 6, 0, 0}, .picture = "n_9",
     .variable = {V::kLong, 4}},
    {.equate = kRecordsHint, .kind = Kind::kStaticText, .text = "Try 500 for starters", .box = {94, 20, 0, 0},
     .font = &kTimes8, .describes = kRecordsEntry},
    {.equate = kLastRecordLabel, .kind = Kind::kEntryLabel, .text = "&Contents of Last Record",
     .box = {6, 37, 0, 0}, .names = kLastRecordTextEntry},
    {.equate = kLastRecordTextEntry, .kind = Kind::kEntry, .box = {94, 38, 85, 12}, .picture = "s30",
     .variable = {V::kFixedText, 30}},
    {.equate = kLastRecordHint, .kind = Kind::kStaticText, .text = "For testing the speed of Fleetscan",
     .box = {94, 53, 80, 9}, .font = &kTimes8, .describes = kLastRecordTextEntry},
    {.equate = kGaugeFrame, .kind = Kind::kRectangle, .box = {5, 80, 177, 20}, .lineRgb = 0x808080},
    {.equate = kBuildButton, .kind = Kind::kButton, .text = "&Build", .box = {7, 119, 0, 0}},
    {.equate = kExitButton, .kind = Kind::kButton, .text = "&Exit", .box = {152, 119, 0, 0}},
    {.equate = kGauge, .kind = Kind::kCustom, .text = "Custom 1", .box = {12, 85, 165, 10},
     .library = "GAUGE.VBX", .className = "Gauge", .accessibleName = "Records written"},
    {.equate = kStatusLine, .kind = Kind::kStaticText, .box = {5, 104, 177, 9}},
    {.equate = kFiguresLine, .kind = Kind::kStaticText, .box = {5, 63, 177, 16}, .font = &kTimes8},
}};

constexpr Definition kWindow{.id = kId, .title = "Creating DemoFile", .box = {10, 33, 187, 141},
                             .controls = kControls, .defaultButton = kBuildButton,
                             .escapeButton = kExitButton};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::creator_window
