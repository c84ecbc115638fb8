// Where every control of the main window stands, in the standard and in the
// wide layout: one table for both.
#pragma once

#include <QSize>
#include <array>

namespace tessellog {

// -1 in a wide column: the standard value stays.
inline constexpr int kKept = -1;

struct ControlPlace {
  const char* name;    // object name of the control
  const char* parent;  // its container: "" for the window's client area
  // Standard layout; for a group box's controls relative to the group box's
  // outer rectangle, caption line included.
  int left, top, width, height;
  // Wide layout.
  int wide_left, wide_top, wide_width, wide_height;
  // Wide layout: -1 unchanged, 0 hidden, 1 shown.
  int wide_visible;
};

// Client area of the standard layout.
inline constexpr QSize kStandardClientSize{473, 344};
// Outer size (frame and caption bar included) of the wide layout.
inline constexpr QSize kWideOuterSize{521, 513};
// The wide client area where the window system cannot tell the frame before
// the window is shown: a frame of 4 pixels and a caption bar of 19, as the
// wide table was drawn.
inline constexpr QSize kWideClientGuess{513, 486};

// The status bar is docked to the bottom over the full client width; its
// table entry fixes only its height.
inline constexpr const char* kStatusBarName = "StatusBar";

inline constexpr std::array<ControlPlace, 44> kControlPlaces = {{
    // name, parent, standard left/top/width/height, wide left/top/width/height, wide visible
    {"AuswertenBox", "", 8, 8, 185, 153, 16, 16, 193, 225, -1},
    {"OptionenBox", "", 8, 168, 185, 57, 16, 256, 193, 81, -1},
    {"StartinformationenBox", "", 8, 232, 185, 81, 16, 352, 193, 97, -1},
    {"ParameterBox", "", 200, 8, 265, 305, 224, 16, 273, 433, -1},
    {"StatusBar", "", 0, 321, 473, 23, 0, 464, 513, 22, -1},
    {"RunButton", "", 368, 272, 89, 33, 384, 400, kKept, kKept, 0},
    {"SimpleRunButton", "", 368, 272, 89, 33, 384, 400, kKept, kKept, 1},

    {"useDate", "AuswertenBox", 8, 16, 97, 17, 16, 24, kKept, kKept, -1},
    {"useTime", "AuswertenBox", 8, 32, 97, 17, 16, 48, kKept, kKept, -1},
    {"useSeconds", "AuswertenBox", 8, 48, 97, 17, 16, 72, kKept, kKept, -1},
    {"usePos", "AuswertenBox", 8, 64, 97, 17, 16, 96, kKept, kKept, -1},
    {"useTemp", "AuswertenBox", 8, 80, 97, 17, 16, 120, kKept, kKept, -1},
    {"useShocks", "AuswertenBox", 8, 96, 105, 17, 16, 144, kKept, kKept, -1},
    {"useLum", "AuswertenBox", 8, 112, 97, 17, 16, 168, kKept, kKept, -1},
    {"useTrans", "AuswertenBox", 8, 128, 97, 17, 16, 192, kKept, kKept, -1},

    {"CorrectLum", "OptionenBox", 8, 16, 153, 17, 16, 24, kKept, kKept, -1},
    {"Use16BitTemp", "OptionenBox", 8, 32, 169, 17, 16, 48, kKept, kKept, -1},

    {"Label10", "StartinformationenBox", 8, 28, 34, 13, 8, 36, kKept, kKept, -1},
    {"Label11", "StartinformationenBox", 8, 52, 36, 13, 8, 68, kKept, kKept, -1},
    {"DayEdit", "StartinformationenBox", 56, 20, 33, 21, 56, 28, kKept, kKept, -1},
    {"MonthEdit", "StartinformationenBox", 96, 20, 33, 21, 96, 28, kKept, kKept, -1},
    {"HourEdit", "StartinformationenBox", 56, 44, 33, 21, 56, 60, kKept, kKept, -1},
    {"MinuteEdit", "StartinformationenBox", 96, 44, 33, 21, 96, 60, kKept, kKept, -1},
    {"Secondedit", "StartinformationenBox", 136, 44, 33, 21, 136, 60, kKept, kKept, -1},

    {"Label8", "ParameterBox", 16, 32, 44, 13, 16, 40, kKept, kKept, -1},
    {"InFile", "ParameterBox", 96, 24, 121, 21, 96, 32, kKept, kKept, -1},
    {"FileOpenButton", "ParameterBox", 224, 24, 25, 25, 224, 32, kKept, kKept, -1},
    {"Label9", "ParameterBox", 16, 56, 68, 13, 16, 72, kKept, kKept, -1},
    {"Outfile", "ParameterBox", 96, 48, 121, 21, 96, 64, kKept, kKept, -1},
    {"BitBtn1", "ParameterBox", 224, 48, 25, 25, 224, 64, kKept, kKept, -1},
    {"ReduceDataEdit", "ParameterBox", 16, 88, 49, 21, 16, 120, kKept, kKept, -1},
    {"Label2", "ParameterBox", 72, 96, 132, 13, 72, 128, kKept, kKept, -1},
    {"MaxShocksEdit", "ParameterBox", 16, 112, 49, 21, 16, 152, kKept, kKept, -1},
    {"Label3", "ParameterBox", 72, 120, 113, 13, 72, 160, kKept, kKept, -1},
    {"TransportDelayEdit", "ParameterBox", 16, 136, 49, 21, 16, 184, kKept, kKept, -1},
    {"Label1", "ParameterBox", 72, 144, 157, 13, 72, 192, kKept, kKept, -1},
    {"TransportThresholdEdit", "ParameterBox", 16, 160, 49, 21, 16, 216, kKept, kKept, -1},
    {"Label4", "ParameterBox", 72, 168, 86, 13, 72, 224, kKept, kKept, -1},
    {"TransportMaxEdit", "ParameterBox", 16, 184, 49, 21, 16, 248, kKept, kKept, -1},
    {"Label5", "ParameterBox", 72, 192, 128, 13, 72, 256, kKept, kKept, -1},
    {"StretchLumEdit", "ParameterBox", 16, 208, 49, 21, 16, 280, kKept, kKept, -1},
    {"Label6", "ParameterBox", 72, 216, 118, 13, 72, 288, kKept, kKept, -1},
    {"StretchTempEdit", "ParameterBox", 16, 232, 49, 21, 16, 312, kKept, kKept, -1},
    {"Label7", "ParameterBox", 72, 240, 124, 13, 72, 320, kKept, kKept, -1},
}};

}  // namespace tessellog
