// The SVG text of a chart's drawing.
#include "cli/chart.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tessellog::cli {
namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Alpha is not part of this text; Opacity gives it as an attribute of its own.
std::string ColorText(Color color) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

// The quote is replaced as well, because the result also stands inside attribute values in double
// quotes.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Empty for an opaque colour, since opaque is SVG's default. An alpha of 128 gives 128 / 255 =
// 0.50196, written as "0.5".
std::string Opacity(const char* attribute, Color color) {
  if (color.alpha == 255) return "";
  return std::string(" ") + attribute + "=\"" + Number(color.alpha / 255.0) + "\"";
}

// Appends the element of each shape to `out`, a reference, so the string must outlive this object.
struct SvgShape {
  std::string& out;
  void operator()(const Polyline& line) const {
    if (line.points.empty()) return;
    out += "<polyline fill=\"none\" stroke=\"" + ColorText(line.color) + "\"" +
           Opacity("stroke-opacity", line.color) + " stroke-width=\"" + Number(line.width) +
           "\" stroke-linejoin=\"round\"" + (line.dashed ? " stroke-dasharray=\"4 3\"" : "") +
           " points=\"";
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      if (i > 0) out += ' ';
      out += Number(line.points[i].x) + "," + Number(line.points[i].y);
    }
    out += "\"/>\n";
  }
  void operator()(const Rect& rect) const {
    out += "<rect x=\"" + Number(rect.x) + "\" y=\"" + Number(rect.y) + "\" width=\"" +
           Number(rect.width) + "\" height=\"" + Number(rect.height) + "\" fill=\"" +
           ColorText(rect.fill) + "\"" + Opacity("fill-opacity", rect.fill) + "/>\n";
  }
  void operator()(const Text& text) const {
    // Indexed by the value of `align`, so the order here must match that enum's.
    static constexpr const char* kAnchors[] = {"start", "middle", "end"};
    // SVG places text by its baseline, hence Baseline instead of the shape's own y.
    out += "<text x=\"" + Number(text.x) + "\" y=\"" + Number(Baseline(text)) + "\" font-size=\"" +
           Number(text.size) + "\"" + (text.bold ? " font-weight=\"bold\"" : "") +
           " text-anchor=\"" + kAnchors[static_cast<int>(text.align)] + "\" fill=\"" +
           ColorText(text.color) + "\">" + Escaped(text.text) + "</text>\n";
  }
};

}  // namespace

std::string SvgText(const Drawing& drawing) {
  const std::string w = std::to_string(drawing.width), h = std::to_string(drawing.height);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"" + Escaped(drawing.font) +
         ", Arial, Helvetica, sans-serif\">\n";
  // SVG paints in document order, so the background comes first.
  out += "<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + ColorText(drawing.background) +
         "\"/>\n";
  for (const Group& group : drawing.groups) {
    out += "<g id=\"" + Escaped(group.name) + "\">\n";
    const SvgShape shape{out};
    // Within a group, lines cover the rectangles and texts cover both.
    for (const Rect& rect : group.rects) shape(rect);
    for (const Polyline& line : group.lines) shape(line);
    for (const Text& text : group.texts) shape(text);
    out += "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tessellog::cli
