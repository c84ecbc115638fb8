// The part of the window's enabling rules that changes values, not only
// enabled states, so that whatever reproduces the window without its widgets
// (the window itself, the converter's --saved) ends in the same state.
#pragma once

#include "common/form_fields.h"

namespace tessellog {

// A box that every run of the enabling rules ticks or clears to match the
// column box it follows, whatever the user or the stored settings said.
struct FollowingBox {
  CheckBox box;
  CheckBox follows;
};

inline constexpr FollowingBox kFollowingBoxes[] = {
    {CheckBox::useSeconds, CheckBox::useTime},
    {CheckBox::CorrectLum, CheckBox::useLum},
    {CheckBox::Use16BitTemp, CheckBox::useTemp},
};

// The controls whose change runs the enabling rules: the two file-name
// fields and every column box but usePos. Setting a value equal to the
// current one changes nothing and runs nothing.
constexpr bool RunsEnablingRules(TextField field) {
  return field == TextField::InFile || field == TextField::Outfile;
}

constexpr bool RunsEnablingRules(CheckBox box) {
  switch (box) {
    case CheckBox::useDate:
    case CheckBox::useTime:
    case CheckBox::useTemp:
    case CheckBox::useShocks:
    case CheckBox::useLum:
    case CheckBox::useTrans:
      return true;
    default:
      return false;
  }
}

}  // namespace tessellog
