/*
 * Holds the results window as compile-time constants: a table of controls, the definition that
 * takes it in, and an accessor returning a reference to that one definition. Nothing here creates
 * a window or stores a found record; the variables behind the list and the count are supplied when
 * a procedure binds the window.
 */
#include "windows/search_results.h"

#include <array>

namespace fleetscan::windows::search_results {
namespace {

using V = VariableType;

// Equates run from 1 to 8 in table order, and bound variables are counted in that order too: the
// queue is variable 1, the found count variable 2. A box with zero width and height is sized by
// the arrangement: the exit button at x 228 gets 47 units.
constexpr std::array<Control, 8> kControls{{
    {.equate = kResultsList, .kind = Kind::kList, .box = {16, 11, 249, 80}, .font = &kTimes8,
     .variable = {V::kQueue, 0}, .format = "[20L~Code~][60L~Name~][60L~Number~][60L~Purch~]",
     .accessibleName = "Records found"},
    {.equate = kGauge, .kind = Kind::kCustom, .text = "Custom 1", .box = {20, 100, 240, 10},
     .library = "GAUGE.VBX", .className = "Gauge", .accessibleName = "Position in the file of the last record listed"},
    {.equate = kRecordsFoundLabel, .kind = Kind::kStaticText, .text = "Records Found",
     .box = {121, 116, 0, 0}, .font = &kTimes8, .names = kFoundCountField},
    {.equate = kGaugeFrame, .kind = Kind::kRectangle, .box = {16, 98, 250, 14}, .lineRgb = 0x000000},
    {.equate = kNextItemButton, .kind = Kind::kButton, .text = " Next &Item ", .box = {16, 120, 37, 14}},
    {.equate = kExitButton, .kind = Kind::kButton, .text = "  E&xit  ", .box = {228, 120, 0, 0}},
    {.equate = kFoundCountField, .kind = Kind::kEntry, .box = {120, 124, 37, 10}, .picture = "s20",
     .variable = {V::kLong, 4}, .readOnly = true},
    {.equate = kFiguresLine, .kind = Kind::kStaticText, .box = {16, 1, 249, 9}},
}};

constexpr Definition kWindow{.id = kId, .title = "Fleetscan", .box = {10, 10, 279, 142},
                             .minimizeBox = true, .controls = kControls,
                             .defaultButton = kNextItemButton, .escapeButton = kExitButton};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::search_results
