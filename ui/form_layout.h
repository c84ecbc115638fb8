// Every control of the main window in one table: what it is, what it says,
// where it stands in the standard and in the wide layout. One row describes
// one control; the window is built from the rows in their order, which is
// also the order of the controls' creation. The starting texts and states of
// the fields and boxes are those of form_fields.h.
#pragma once

#include <QSize>
#include <iterator>
#include <variant>

#include "ui/logunit.h"

namespace tessellog {

// Client area of the standard layout.
inline constexpr QSize kStandardClientSize{473, 344};
// Outer size (frame and caption bar included) of the wide layout.
inline constexpr QSize kWideOuterSize{521, 513};
// The wide client area where the window system cannot tell the frame before
// the window is shown: a frame of 4 pixels and a caption bar of 19, as the
// wide table was drawn.
inline constexpr QSize kWideClientGuess{513, 486};

// -1 in a wide place: the standard value stays.
inline constexpr int kKept = -1;

// For a group box's controls relative to the group box's outer rectangle,
// caption line included; for the window's own children to its client area.
struct Place {
  int left, top, width, height;
};

// The member of TForm1 that holds the control, which also tells its kind.
using ControlMember =
    std::variant<QGroupBox * TForm1::*, QStatusBar * TForm1::*, Button * TForm1::*,
                 QCheckBox * TForm1::*, QLabel * TForm1::*, Field * TForm1::*>;

enum class Glyph { kNone, kFileButton, kRunButton };

struct ControlRow {
  const char* name;  // object name, the member's name
  ControlMember member;
  QGroupBox* TForm1::*parent = nullptr;  // nullptr: the window
  // UTF-8: the group box's title, the box's caption, the label's or the
  // button's text; the status bar's starting text.
  const char* caption = "";
  const char* tip = "";  // UTF-8 tool-tip; "" for none
  Place standard;
  Place wide;  // kKept where the standard value stays
  // Wide layout: -1 unchanged, 0 hidden, 1 shown.
  int wide_visible = -1;
  // Fields: the typed-length limit (0: none) and whether letters become
  // lower case.
  int typed_limit = 0;
  bool lower_case = true;
  Glyph glyph = Glyph::kNone;
  bool starts_enabled = true;
  bool starts_visible = true;
};

// Letters in the file-name fields keep their case where file names are
// case-sensitive; on Windows they are lower-cased like every field.
#ifdef _WIN32
inline constexpr bool kLowerCaseFileNames = true;
#else
inline constexpr bool kLowerCaseFileNames = false;
#endif

// The status line while no run is going on, and when the window is built.
inline constexpr const char* kIdleStatus = "Tessellog " TESSELLOG_VERSION;

// The fields and boxes under their names in form_fields.h, indexed by those
// enums.
inline constexpr Field* TForm1::*kFieldMembers[] = {
    &TForm1::InFile,
    &TForm1::Outfile,
    &TForm1::MonthEdit,
    &TForm1::DayEdit,
    &TForm1::HourEdit,
    &TForm1::MinuteEdit,
    &TForm1::Secondedit,
    &TForm1::ReduceDataEdit,
    &TForm1::MaxShocksEdit,
    &TForm1::TransportDelayEdit,
    &TForm1::TransportThresholdEdit,
    &TForm1::TransportMaxEdit,
    &TForm1::StretchLumEdit,
    &TForm1::StretchTempEdit,
};
static_assert(std::size(kFieldMembers) == kTextFieldCount);

inline constexpr QCheckBox* TForm1::*kBoxMembers[] = {
    &TForm1::useDate,    &TForm1::useTime,      &TForm1::useSeconds, &TForm1::usePos,
    &TForm1::useTemp,    &TForm1::useShocks,    &TForm1::useLum,     &TForm1::useTrans,
    &TForm1::CorrectLum, &TForm1::Use16BitTemp,
};
static_assert(std::size(kBoxMembers) == kCheckBoxCount);

// The status bar is docked to the bottom over the full client width; its
// places fix only its height. Labels are sized to their text, and check
// boxes get at least the room their caption needs beside the style's
// indicator.
inline constexpr ControlRow kControls[] = {
    // The window's own children. The run buttons lie over ParameterBox's
    // lower right corner.
    {.name = "AuswertenBox",
     .member = &TForm1::AuswertenBox,
     .caption = "Auswerten",
     .standard = {8, 8, 185, 153},
     .wide = {16, 16, 193, 225}},
    {.name = "OptionenBox",
     .member = &TForm1::OptionenBox,
     .caption = "Optionen",
     .standard = {8, 168, 185, 57},
     .wide = {16, 256, 193, 81}},
    {.name = "StartinformationenBox",
     .member = &TForm1::StartinformationenBox,
     .caption = "Startinformationen",
     .standard = {8, 232, 185, 81},
     .wide = {16, 352, 193, 97}},
    {.name = "ParameterBox",
     .member = &TForm1::ParameterBox,
     .caption = "Parameter",
     .standard = {200, 8, 265, 305},
     .wide = {224, 16, 273, 433}},
    {.name = "StatusBar",
     .member = &TForm1::StatusBar,
     .caption = kIdleStatus,
     .standard = {0, 321, 473, 23},
     .wide = {0, 464, 513, 22}},
    {.name = "RunButton",
     .member = &TForm1::RunButton,
     .caption = "Los geht's",
     .tip = "Jetzt konvertieren!",
     .standard = {368, 272, 89, 33},
     .wide = {384, 400, kKept, kKept},
     .wide_visible = 0,
     .glyph = Glyph::kRunButton,
     .starts_enabled = false},
    {.name = "SimpleRunButton",
     .member = &TForm1::SimpleRunButton,
     .caption = "Los geht's",
     .standard = {368, 272, 89, 33},
     .wide = {384, 400, kKept, kKept},
     .wide_visible = 1,
     .starts_visible = false},

    // Inside AuswertenBox.
    {.name = "useDate",
     .member = &TForm1::useDate,
     .parent = &TForm1::AuswertenBox,
     .caption = "Datum",
     .tip = "Zu jedem Eintrag das Datum hinzufügen",
     .standard = {8, 16, 97, 17},
     .wide = {16, 24, kKept, kKept}},
    {.name = "useTime",
     .member = &TForm1::useTime,
     .parent = &TForm1::AuswertenBox,
     .caption = "Uhrzeit",
     .tip = "Zu jedem Eintrag die Uhrzeit hinzufügen",
     .standard = {8, 32, 97, 17},
     .wide = {16, 48, kKept, kKept}},
    {.name = "useSeconds",
     .member = &TForm1::useSeconds,
     .parent = &TForm1::AuswertenBox,
     .caption = "Sekunden",
     .tip = "Uhrzeit mit Sekunden verwenden",
     .standard = {8, 48, 97, 17},
     .wide = {16, 72, kKept, kKept}},
    {.name = "usePos",
     .member = &TForm1::usePos,
     .parent = &TForm1::AuswertenBox,
     .caption = "Lage",
     .tip = "Lageinformationen auswerten",
     .standard = {8, 64, 97, 17},
     .wide = {16, 96, kKept, kKept}},
    {.name = "useTemp",
     .member = &TForm1::useTemp,
     .parent = &TForm1::AuswertenBox,
     .caption = "Temperatur",
     .tip = "Temperaturinformationen auswerten",
     .standard = {8, 80, 97, 17},
     .wide = {16, 120, kKept, kKept}},
    {.name = "useShocks",
     .member = &TForm1::useShocks,
     .parent = &TForm1::AuswertenBox,
     .caption = "Erschütterungen",
     .tip = "Erschütterungsinformationen auswerten",
     .standard = {8, 96, 105, 17},
     .wide = {16, 144, kKept, kKept}},
    {.name = "useLum",
     .member = &TForm1::useLum,
     .parent = &TForm1::AuswertenBox,
     .caption = "Helligkeit",
     .tip = "Helligkeitsinformationen auswerten",
     .standard = {8, 112, 97, 17},
     .wide = {16, 168, kKept, kKept}},
    {.name = "useTrans",
     .member = &TForm1::useTrans,
     .parent = &TForm1::AuswertenBox,
     .caption = "Transport-Info",
     .tip = "Transportinformationen auswerten",
     .standard = {8, 128, 97, 17},
     .wide = {16, 192, kKept, kKept}},

    // Inside OptionenBox.
    {.name = "CorrectLum",
     .member = &TForm1::CorrectLum,
     .parent = &TForm1::OptionenBox,
     .caption = "Helligkeitswerte korrigieren",
     .tip = "Helligkeitswerte korrigieren",
     .standard = {8, 16, 153, 17},
     .wide = {16, 24, kKept, kKept}},
    {.name = "Use16BitTemp",
     .member = &TForm1::Use16BitTemp,
     .parent = &TForm1::OptionenBox,
     .caption = "16-Bit-Temperatur verwenden",
     .tip = "Logdatei enthält 16-Bit-Temperaturwerte",
     .standard = {8, 32, 169, 17},
     .wide = {16, 48, kKept, kKept}},

    // Inside StartinformationenBox.
    {.name = "Label10",
     .member = &TForm1::Label10,
     .parent = &TForm1::StartinformationenBox,
     .caption = "Datum:",
     .standard = {8, 28, 34, 13},
     .wide = {8, 36, kKept, kKept}},
    {.name = "Label11",
     .member = &TForm1::Label11,
     .parent = &TForm1::StartinformationenBox,
     .caption = "Uhrzeit:",
     .standard = {8, 52, 36, 13},
     .wide = {8, 68, kKept, kKept}},
    {.name = "DayEdit",
     .member = &TForm1::DayEdit,
     .parent = &TForm1::StartinformationenBox,
     .tip = "Tag",
     .standard = {56, 20, 33, 21},
     .wide = {56, 28, kKept, kKept},
     .typed_limit = 2},
    {.name = "MonthEdit",
     .member = &TForm1::MonthEdit,
     .parent = &TForm1::StartinformationenBox,
     .tip = "Monat",
     .standard = {96, 20, 33, 21},
     .wide = {96, 28, kKept, kKept},
     .typed_limit = 2},
    {.name = "HourEdit",
     .member = &TForm1::HourEdit,
     .parent = &TForm1::StartinformationenBox,
     .tip = "Stunde",
     .standard = {56, 44, 33, 21},
     .wide = {56, 60, kKept, kKept},
     .typed_limit = 2},
    {.name = "MinuteEdit",
     .member = &TForm1::MinuteEdit,
     .parent = &TForm1::StartinformationenBox,
     .tip = "Minute",
     .standard = {96, 44, 33, 21},
     .wide = {96, 60, kKept, kKept},
     .typed_limit = 2},
    {.name = "Secondedit",
     .member = &TForm1::Secondedit,
     .parent = &TForm1::StartinformationenBox,
     .tip = "Sekunde",
     .standard = {136, 44, 33, 21},
     .wide = {136, 60, kKept, kKept},
     .typed_limit = 2},

    // Inside ParameterBox.
    {.name = "Label8",
     .member = &TForm1::Label8,
     .parent = &TForm1::ParameterBox,
     .caption = "Logdatei:",
     .standard = {16, 32, 44, 13},
     .wide = {16, 40, kKept, kKept}},
    {.name = "InFile",
     .member = &TForm1::InFile,
     .parent = &TForm1::ParameterBox,
     .tip = "Eingabedatei (binär)",
     .standard = {96, 24, 121, 21},
     .wide = {96, 32, kKept, kKept},
     .lower_case = kLowerCaseFileNames},
    {.name = "FileOpenButton",
     .member = &TForm1::FileOpenButton,
     .parent = &TForm1::ParameterBox,
     .tip = "Dialog öffnen...",
     .standard = {224, 24, 25, 25},
     .wide = {224, 32, kKept, kKept},
     .glyph = Glyph::kFileButton},
    {.name = "Label9",
     .member = &TForm1::Label9,
     .parent = &TForm1::ParameterBox,
     .caption = "Ausgabedatei:",
     .standard = {16, 56, 68, 13},
     .wide = {16, 72, kKept, kKept}},
    {.name = "Outfile",
     .member = &TForm1::Outfile,
     .parent = &TForm1::ParameterBox,
     .tip = "Ausgabedatei (Text)",
     .standard = {96, 48, 121, 21},
     .wide = {96, 64, kKept, kKept},
     .lower_case = kLowerCaseFileNames},
    {.name = "BitBtn1",
     .member = &TForm1::BitBtn1,
     .parent = &TForm1::ParameterBox,
     .tip = "Dialog öffnen...",
     .standard = {224, 48, 25, 25},
     .wide = {224, 64, kKept, kKept},
     .glyph = Glyph::kFileButton},
    {.name = "ReduceDataEdit",
     .member = &TForm1::ReduceDataEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Datenmenge reduzieren",
     .standard = {16, 88, 49, 21},
     .wide = {16, 120, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label2",
     .member = &TForm1::Label2,
     .parent = &TForm1::ParameterBox,
     .caption = "Jeden x. Eintrag verwenden",
     .standard = {72, 96, 132, 13},
     .wide = {72, 128, kKept, kKept}},
    {.name = "MaxShocksEdit",
     .member = &TForm1::MaxShocksEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Erschütterungen bei diesem Wert abschneiden",
     .standard = {16, 112, 49, 21},
     .wide = {16, 152, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label3",
     .member = &TForm1::Label3,
     .parent = &TForm1::ParameterBox,
     .caption = "Maximale Erschütterung",
     .standard = {72, 120, 113, 13},
     .wide = {72, 160, kKept, kKept}},
    {.name = "TransportDelayEdit",
     .member = &TForm1::TransportDelayEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Kleine Ruhepausen überbrücken",
     .standard = {16, 136, 49, 21},
     .wide = {16, 184, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label1",
     .member = &TForm1::Label1,
     .parent = &TForm1::ParameterBox,
     .caption = "Sekunden Mindesttransportdauer",
     .standard = {72, 144, 157, 13},
     .wide = {72, 192, kKept, kKept}},
    {.name = "TransportThresholdEdit",
     .member = &TForm1::TransportThresholdEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Ab diesem Erschütterungswert \"wird transportiert\"",
     .standard = {16, 160, 49, 21},
     .wide = {16, 216, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label4",
     .member = &TForm1::Label4,
     .parent = &TForm1::ParameterBox,
     .caption = "Transportschwelle",
     .standard = {72, 168, 86, 13},
     .wide = {72, 224, kKept, kKept}},
    {.name = "TransportMaxEdit",
     .member = &TForm1::TransportMaxEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Transport-Info: Wert für \"wird transportiert\"",
     .standard = {16, 184, 49, 21},
     .wide = {16, 248, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label5",
     .member = &TForm1::Label5,
     .parent = &TForm1::ParameterBox,
     .caption = "Wert für \"wird transportiert\"",
     .standard = {72, 192, 128, 13},
     .wide = {72, 256, kKept, kKept}},
    {.name = "StretchLumEdit",
     .member = &TForm1::StretchLumEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Helligkeitswerte um diesen Faktor strecken",
     .standard = {16, 208, 49, 21},
     .wide = {16, 280, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label6",
     .member = &TForm1::Label6,
     .parent = &TForm1::ParameterBox,
     .caption = "Helligkeitswerte strecken",
     .standard = {72, 216, 118, 13},
     .wide = {72, 288, kKept, kKept}},
    {.name = "StretchTempEdit",
     .member = &TForm1::StretchTempEdit,
     .parent = &TForm1::ParameterBox,
     .tip = "Temperaturwerte um diesen Faktor strecken",
     .standard = {16, 232, 49, 21},
     .wide = {16, 312, kKept, kKept},
     .typed_limit = 4},
    {.name = "Label7",
     .member = &TForm1::Label7,
     .parent = &TForm1::ParameterBox,
     .caption = "Temperaturwerte strecken",
     .standard = {72, 240, 124, 13},
     .wide = {72, 320, kKept, kKept}},
};

}  // namespace tessellog
