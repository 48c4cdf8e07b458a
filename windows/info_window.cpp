/*
 * Declares the info window as constants, a bound text, a credit line and a button, and hands out
 * one definition that lives as long as the program.
 */
#include "windows/info_window.h"

#include <array>

namespace fleetscan::windows::info_window {
namespace {

constexpr std::array<Control, 3> kControls{{
    {.equate = kInfoTextField, .kind = Kind::kMultiLineText, .box = {10, 10, 200, 65},
     .variable = {VariableType::kFixedText, 300}, .accessibleName = "About this demonstration"},
    {.equate = kCreditLine, .kind = Kind::kStaticText, .text = "A Fleetscan demonstration",
     .box = {10, 95, 0, 0}, .font = &kTimes10Bold},
    {.equate = kOkButton, .kind = Kind::kButton, .text = "OK", .box = {175, 95, 35, 14}},
}};

// No escapeButton is set: Escape closes the window through escapeCloses, while Enter presses OK.
constexpr Definition kWindow{.id = kId, .title = "Info", .box = {24, 13, 220, 117}, .controls = kControls,
                             .defaultButton = kOkButton, .escapeCloses = true};

}  // namespace

const Definition& Window() { return kWindow; }

}  // namespace fleetscan::windows::info_window
