/*
 * Declares the search results window as constant data: a table of controls, and a definition that
 * views the table through a span and is returned by reference. Each control's follow values say
 * which window edges it keeps its distance to. Those values depend on one another: the list grows
 * downwards, so whatever lies beneath it has to move down by the same amount or the list would
 * cover it.
 */
#include "windows/search_results.h"

#include <array>

namespace fleetscan::windows::search_results {
namespace {

using V = VariableType;

using F = Follow;

// The window can be resized: the list takes the room, the lines and the
// gauge under it widen with it, and the buttons keep to their corners.
constexpr std::array<Control, 10> kControls{{
    {.equate = kResultsList, .kind = Kind::kList, .box = {16, 11, 249, 80}, .font = &kTimes8,
     .variable = {V::kQueue, 0}, .format = "[20L~Code~][60L~Name~][60L~Number~][60L~Purch~]",
     .accessibleName = "Records found", .followX = F::kBoth, .followY = F::kBoth},
    {.equate = kGauge, .kind = Kind::kCustom, .text = "Custom 1", .box = {20, 100, 240, 10},
     .library = "GAUGE.VBX", .className = "Gauge", .accessibleName = "Position in the file of the last record listed",
     .followX = F::kBoth, .followY = F::kEnd},
    {.equate = kRecordsFoundLabel, .kind = Kind::kStaticText, .text = "Records Found",
     .box = {121, 116, 0, 0}, .font = &kTimes8, .names = kFoundCountField, .followX = F::kMiddle,
     .followY = F::kEnd},
    {.equate = kGaugeFrame, .kind = Kind::kRectangle, .box = {16, 98, 250, 14}, .lineRgb = 0x000000,
     .followX = F::kBoth, .followY = F::kEnd},
    {.equate = kNextItemButton, .kind = Kind::kButton, .text = " Next &Item ", .box = {16, 120, 37, 14},
     .followY = F::kEnd},
    {.equate = kExitButton, .kind = Kind::kButton, .text = "  E&xit  ", .box = {228, 120, 0, 0},
     .followX = F::kEnd, .followY = F::kEnd},
    {.equate = kFoundCountField, .kind = Kind::kEntry, .box = {120, 124, 37, 10}, .picture = "s20",
     .variable = {V::kLong, 4}, .readOnly = true, .followX = F::kMiddle, .followY = F::kEnd},
    {.equate = kFiguresLine, .kind = Kind::kStaticText, .box = {16, 1, 249, 9}, .followX = F::kBoth},
    {.equate = kFileStrip, .kind = Kind::kCustom, .box = {16, 92, 249, 5}, .className = "FileStrip",
     .accessibleName = "Records found in the file",
     .accessibleDescription = "The file from its first record to its last: a tick where each record listed lies, "
                              "the part read so far shaded",
     .followX = F::kBoth, .followY = F::kEnd},
    {.equate = kOutcomeLine, .kind = Kind::kStaticText, .box = {57, 123, 62, 9}, .font = &kTimes8,
     .followY = F::kEnd},
}};

// The declared size is also the smallest, so the boxes above have to fit at 279 by 142 and only
// ever gain room. With the window 40 units wider and 20 higher, the list goes from 249 by 80 to
// 289 by 100, the gauge drops from y 100 to 120, the count field shifts from x 120 to 140 and the
// exit button from x 228 to 268.
constexpr Definition kWindow{.id = kId, .title = "Fleetscan", .box = {10, 10, 279, 142},
                             .minimizeBox = true, .resizable = true, .controls = kControls,
                             .defaultButton = kNextItemButton, .escapeButton = kExitButton};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::search_results
