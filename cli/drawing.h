// A chart as a list of shapes in pixels: what the converter lays out and
// both painters (SVG text here, PNG through Qt in a module of its own) draw
// alike, so that the two files of one chart never differ in content.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessellog::cli {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  std::uint8_t alpha = 255;
};

struct Point {
  double x = 0, y = 0;
};

// Connected line segments.
struct Polyline {
  std::vector<Point> points;
  Color color;
  double width = 1;
  bool dashed = false;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  Color fill;
};

// One line of text; (x, y) is the point named by the alignment: the
// horizontal start, middle or end of the text at the height of its
// baseline, its middle or its top.
struct Text {
  enum class Align { kStart, kMiddle, kEnd };
  enum class Anchor { kBaseline, kMiddle, kTop };
  double x = 0, y = 0;
  std::string text;  // UTF-8
  double size = 12;  // font size in pixels
  bool bold = false;
  Align align = Align::kStart;
  Anchor anchor = Anchor::kBaseline;
  Color color;
};

// Where the baseline of `text` lies; both painters place text by it.
inline double Baseline(const Text& text) {
  switch (text.anchor) {
    case Text::Anchor::kMiddle:
      return text.y + 0.35 * text.size;
    case Text::Anchor::kTop:
      return text.y + 0.75 * text.size;
    case Text::Anchor::kBaseline:
      break;
  }
  return text.y;
}

// Shapes that belong together: first the rectangles, then the lines, then
// the texts, each in order. `name` names a series ("temperature", ...) or a
// part of the frame ("axes", "legend").
struct Group {
  std::string name;
  std::vector<Rect> rects;
  std::vector<Polyline> lines;
  std::vector<Text> texts;
  bool Empty() const { return rects.empty() && lines.empty() && texts.empty(); }
};

struct Drawing {
  int width = 0, height = 0;  // pixels
  Color background{255, 255, 255};
  std::string font = "Liberation Sans";  // with sans-serif as the fallback
  std::vector<Group> groups;             // painted in order, later ones on top
};

// The entry of the PNG painter module: paints `drawing` into the bytes of a
// PNG file; false, with a German `error`, when it cannot.
using PaintPngFunction = bool (*)(const Drawing* drawing, std::string* png, std::string* error);
inline constexpr char kPngPainterModule[] = "tessellog-png";
inline constexpr char kPaintPngFunction[] = "TessellogPaintPng";

}  // namespace tessellog::cli
