#include "cli/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/utf8.h"

namespace tessellog::cli {
namespace {

constexpr Color kTemperatureColor{192, 57, 43};
constexpr Color kLuminanceColor{196, 145, 0};
constexpr Color kShockColor{31, 100, 180};
constexpr Color kTransportColor{203, 235, 197};
constexpr Color kTextColor{34, 34, 34};
constexpr Color kFrameColor{110, 110, 110};
constexpr Color kGridColor{228, 228, 228};

std::string NumberText(double value, int decimals, std::string_view separator) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
  std::string text = digits;
  if (text == "-0") text = "0";
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, SeparatorCharacter(separator));
  return text;
}

// A value's height in a panel from `top` to `bottom` on `scale`.
double Height(const AxisScale& scale, double value, double top, double bottom) {
  return bottom - (value - scale.low) / (scale.high - scale.low) * (bottom - top);
}

// The rows of one pixel column (or, for short trips, of one row), and the
// horizontal span it covers.
struct Column {
  double x0 = 0, x1 = 0;
  TripSpan span;
};

std::vector<Column> Columns(const Trip& trip, double left, int pixels) {
  const std::uint64_t rows = trip.Rows();
  const std::vector<TripSpan>& spans = trip.Spans();
  std::vector<Column> columns;
  if (rows <= static_cast<std::uint64_t>(pixels)) {
    // Few rows: one row per span, each as wide as its share.
    const double width = static_cast<double>(pixels) / static_cast<double>(rows);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const double x0 = left + static_cast<double>(i) * width;
      columns.push_back({x0, x0 + width, spans[i]});
    }
    return columns;
  }
  // Each span goes to the column of its first row; there are at least as
  // many spans as columns, so every column gets one.
  columns.resize(static_cast<std::size_t>(pixels));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    columns[c].x0 = left + static_cast<double>(c);
    columns[c].x1 = columns[c].x0 + 1;
  }
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const std::uint64_t first_row = k * trip.RowsPerSpan();
    const auto c = static_cast<std::size_t>(first_row * static_cast<std::uint64_t>(pixels) / rows);
    columns[std::min(c, columns.size() - 1)].span.Merge(spans[k]);
  }
  return columns;
}

// A line through the lowest and highest value of each column: a step for
// each row while columns are rows, a stroke from low to high in a pixel
// column otherwise, begun at the end nearer to where the line comes from.
template <class Low, class High>
Polyline ValueLine(const std::vector<Column>& columns, bool rows_as_columns, Low low, High high,
                   Color color, double width) {
  Polyline line{{}, color, width};
  for (const Column& column : columns) {
    if (column.span.rows == 0) continue;
    const double y_low = low(column.span), y_high = high(column.span);
    if (rows_as_columns) {
      line.points.push_back({column.x0, y_low});
      line.points.push_back({column.x1, y_low});
      continue;
    }
    const double x = (column.x0 + column.x1) / 2;
    if (y_low == y_high) {
      line.points.push_back({x, y_low});
      continue;
    }
    const bool low_first = line.points.empty() || std::abs(line.points.back().y - y_low) <=
                                                      std::abs(line.points.back().y - y_high);
    line.points.push_back({x, low_first ? y_low : y_high});
    line.points.push_back({x, low_first ? y_high : y_low});
  }
  return line;
}

Polyline Segment(double x0, double y0, double x1, double y1, Color color, double width = 1) {
  return Polyline{{{x0, y0}, {x1, y1}}, color, width};
}

// A one-pixel line on the middle of a pixel row, so that it stays sharp.
double Sharp(double y) {
  return std::floor(y) + 0.5;
}

struct Panel {
  double top = 0, bottom = 0;
};

// The measures every part of a chart shares: the font, the scales, the plot
// area and its panels, the pixel columns and the time axis's marks. The
// scales come first, as their labels decide the margins.
struct Layout {
  int width = 0, height = 0;
  double font = 0, char_width = 0;
  AxisScale temp_scale, lum_scale, shock_scale;
  double left = 0, right = 0;  // of the plot area
  int pixels = 0;              // columns between them
  double top = 0, bottom = 0;
  Panel value_panel, shock_panel;  // the same when only one is shown
  std::vector<Column> columns;
  bool rows_as_columns = false;
  double duration = 0;  // seconds the rows cover
  std::vector<TimeMark> marks;

  // A horizontal position at `seconds` after the first row.
  double TimeX(double seconds) const { return left + seconds / duration * pixels; }
};

// The width of the widest label of `scale`.
double WidestLabel(const AxisScale& scale, double char_width, std::string_view separator) {
  double chars = 0;
  for (double v : scale.Values()) {
    chars = std::max(chars,
                     static_cast<double>(CharacterCount(NumberText(v, scale.decimals, separator))));
  }
  return chars * char_width;
}

Layout LayOut(const Trip& trip, const ChartSeries& series, int width, int height) {
  const ConvertSettings& settings = trip.Settings();
  const TripSpan& whole = trip.Whole();
  const std::string& separator = settings.DecimalSeparator;
  Layout layout;
  layout.width = width;
  layout.height = height;
  const double font = layout.font = std::clamp(height / 43.0, 10.0, 40.0);
  const double char_width = layout.char_width = 0.56 * font;

  const double temp_low = TemperatureValue(whole.temp_min, settings);
  const double temp_high = TemperatureValue(whole.temp_max, settings);
  layout.temp_scale = NiceScale(temp_low, temp_high, 5, !settings.Use16BitTemp);
  layout.lum_scale = NiceScale(0, static_cast<double>(whole.lum_max), 5, true);
  layout.shock_scale = NiceScale(0, static_cast<double>(whole.shock_max), 3, true);
  double left_labels = 0;
  if (series.temperature) left_labels = WidestLabel(layout.temp_scale, char_width, separator);
  if (series.shocks) {
    left_labels = std::max(left_labels, WidestLabel(layout.shock_scale, char_width, separator));
  }
  layout.left = std::ceil(std::max(left_labels + 1.0 * font, 2.5 * font));
  const double right_margin =
      std::ceil(series.luminance ? WidestLabel(layout.lum_scale, char_width, separator) + 1.0 * font
                                 : 2.5 * font);
  layout.pixels = std::max(1, static_cast<int>(width - layout.left - right_margin));
  layout.right = layout.left + layout.pixels;

  // Panels: values above, shocks below, or one of them alone.
  const double top = layout.top = std::round(5.0 * font);
  const double bottom = layout.bottom = std::round(height - 3.0 * font);
  const double gap = std::round(1.8 * font);
  layout.value_panel = layout.shock_panel = {top, bottom};
  if ((series.temperature || series.luminance) && series.shocks) {
    layout.value_panel.bottom = std::round(top + (bottom - top - gap) * 0.68);
    layout.shock_panel.top = layout.value_panel.bottom + gap;
  }

  layout.columns = Columns(trip, layout.left, layout.pixels);
  layout.rows_as_columns = trip.Rows() <= static_cast<std::uint64_t>(layout.pixels);
  layout.duration = static_cast<double>(trip.Rows()) * static_cast<double>(trip.Step());
  layout.marks = TimeMarks(trip, layout.pixels, char_width, 1.5 * font);
  return layout;
}

// A band over both panels for each run of columns with transported rows.
Group TransportBands(const Layout& layout) {
  Group transport{std::string(kTransportGroup), {}, {}, {}};
  const std::vector<Column>& columns = layout.columns;
  for (std::size_t c = 0; c < columns.size();) {
    if (columns[c].span.transported_rows == 0) {
      ++c;
      continue;
    }
    std::size_t end = c;
    while (end + 1 < columns.size() && columns[end + 1].span.transported_rows > 0) ++end;
    transport.rects.push_back(Rect{columns[c].x0, layout.top, columns[end].x1 - columns[c].x0,
                                   layout.bottom - layout.top, kTransportColor});
    c = end + 1;
  }
  return transport;
}

// Lines at the values of the panels' left scales (the luminance's where it
// is the upper panel's only one), and at the time marks.
Group Grid(const Layout& layout, const ChartSeries& series) {
  Group grid{"grid", {}, {}, {}};
  const auto horizontal_grid = [&](const AxisScale& scale, const Panel& panel) {
    for (double v : scale.Values()) {
      const double y = Sharp(Height(scale, v, panel.top, panel.bottom));
      grid.lines.push_back(Segment(layout.left, y, layout.right, y, kGridColor));
    }
  };
  if (series.temperature) {
    horizontal_grid(layout.temp_scale, layout.value_panel);
  } else if (series.luminance) {
    horizontal_grid(layout.lum_scale, layout.value_panel);
  }
  if (series.shocks) horizontal_grid(layout.shock_scale, layout.shock_panel);
  for (const TimeMark& mark : layout.marks) {
    const double x = Sharp(layout.TimeX(mark.seconds));
    grid.lines.push_back(Segment(x, layout.top, x, layout.bottom, kGridColor));
  }
  return grid;
}

Group LuminanceLine(const Layout& layout) {
  Group luminance{std::string(kLuminanceGroup), {}, {}, {}};
  const AxisScale& scale = layout.lum_scale;
  const Panel& panel = layout.value_panel;
  luminance.lines.push_back(ValueLine(
      layout.columns, layout.rows_as_columns,
      [&](const TripSpan& s) { return Height(scale, s.lum_min, panel.top, panel.bottom); },
      [&](const TripSpan& s) { return Height(scale, s.lum_max, panel.top, panel.bottom); },
      kLuminanceColor, 1.2));
  return luminance;
}

Group TemperatureLine(const Layout& layout, const ConvertSettings& settings) {
  Group temperature{std::string(kTemperatureGroup), {}, {}, {}};
  const AxisScale& scale = layout.temp_scale;
  const Panel& panel = layout.value_panel;
  temperature.lines.push_back(ValueLine(
      layout.columns, layout.rows_as_columns,
      [&](const TripSpan& s) {
        return Height(scale, TemperatureValue(s.temp_min, settings), panel.top, panel.bottom);
      },
      [&](const TripSpan& s) {
        return Height(scale, TemperatureValue(s.temp_max, settings), panel.top, panel.bottom);
      },
      kTemperatureColor, 1.6));
  return temperature;
}

// A bar up to the strongest shock of each column that has one.
Group ShockBars(const Layout& layout) {
  Group shocks{std::string(kShockGroup), {}, {}, {}};
  const Panel& panel = layout.shock_panel;
  for (const Column& column : layout.columns) {
    if (column.span.rows == 0 || column.span.shock_max == 0) continue;
    const double y = Height(layout.shock_scale, column.span.shock_max, panel.top, panel.bottom);
    double x0 = column.x0, x1 = column.x1;
    if (x1 - x0 >= 4) {  // wide bars keep a gap between them
      const double inset = (x1 - x0) * 0.15;
      x0 += inset;
      x1 -= inset;
    }
    shocks.rects.push_back(Rect{x0, y, x1 - x0, panel.bottom - y, kShockColor});
  }
  return shocks;
}

// A bold title line.
Text Title(const std::string& text, double x, double y, double font, Text::Align align,
           Color color) {
  return Text{x, y, text, font, true, align, Text::Anchor::kBaseline, color};
}

// The frame of each panel shown, and the labels and title of each scale.
void AddPanelFramesAndScales(const Layout& layout, const ChartSeries& series,
                             std::string_view separator, Group& axes) {
  const double font = layout.font, left = layout.left, right = layout.right;
  const auto frame = [&](const Panel& panel) {
    const double y0 = Sharp(panel.top), y1 = Sharp(panel.bottom);
    const double x0 = Sharp(left), x1 = Sharp(right);
    axes.lines.push_back(
        Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, kFrameColor, 1});
  };
  const auto labels = [&](const AxisScale& scale, const Panel& panel, bool on_right) {
    for (double v : scale.Values()) {
      Text text;
      text.x = on_right ? right + 0.4 * font : left - 0.4 * font;
      text.y = Height(scale, v, panel.top, panel.bottom);
      text.text = NumberText(v, scale.decimals, separator);
      text.size = font;
      text.align = on_right ? Text::Align::kStart : Text::Align::kEnd;
      text.anchor = Text::Anchor::kMiddle;
      text.color = kTextColor;
      axes.texts.push_back(text);
    }
  };
  const bool upper = series.temperature || series.luminance;
  const Panel& value_panel = layout.value_panel;
  const Panel& shock_panel = layout.shock_panel;
  if (upper) frame(value_panel);
  if (series.shocks) frame(shock_panel);
  if (!upper && !series.shocks) frame(value_panel);
  if (series.temperature) {
    labels(layout.temp_scale, value_panel, false);
    axes.texts.push_back(Title("Temperatur", left, value_panel.top - 0.5 * font, font,
                               Text::Align::kStart, kTemperatureColor));
  }
  if (series.luminance) {
    labels(layout.lum_scale, value_panel, true);
    axes.texts.push_back(Title("Helligkeit", right, value_panel.top - 0.5 * font, font,
                               Text::Align::kEnd, kLuminanceColor));
  }
  if (series.shocks) {
    labels(layout.shock_scale, shock_panel, false);
    axes.texts.push_back(Title("Erschütterung", left, shock_panel.top - 0.5 * font, font,
                               Text::Align::kStart, kShockColor));
  }
}

// A tick below the plot at each time mark, and the labels that have room.
// A label at an edge stays inside the picture. Pushed inwards, it may reach
// its neighbour's place: then it keeps only its mark, as the title names
// the first and the last row anyway. Any other label that would touch the
// one before it does the same.
void AddTimeMarks(const Layout& layout, Group& axes) {
  const double font = layout.font, bottom = layout.bottom;
  struct Placed {
    Text text;
    double start, end;
    bool pushed;
  };
  std::vector<Placed> placed;
  for (const TimeMark& mark : layout.marks) {
    const double x = layout.TimeX(mark.seconds);
    axes.lines.push_back(Segment(Sharp(x), bottom, Sharp(x), bottom + 0.3 * font, kFrameColor));
    Placed p{Text{x, bottom + 0.45 * font, mark.label, font, false, Text::Align::kMiddle,
                  Text::Anchor::kTop, kTextColor},
             0, 0, true};
    const double label_width = static_cast<double>(CharacterCount(mark.label)) * layout.char_width;
    if (x - label_width / 2 < 2) {
      p.text.align = Text::Align::kStart;
      p.start = x;
    } else if (x + label_width / 2 > layout.width - 2) {
      p.text.align = Text::Align::kEnd;
      p.start = x - label_width;
    } else {
      p.start = x - label_width / 2;
      p.pushed = false;
    }
    p.end = p.start + label_width;
    placed.push_back(p);
  }
  const double label_gap = 0.5 * font;
  const auto touch = [&](const Placed& a, const Placed& b) {
    return b.start < a.end + label_gap && a.start < b.end + label_gap;
  };
  double labels_end = -1e9;  // where the last label shown ends
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    if (p.pushed && ((i > 0 && touch(placed[i - 1], p)) ||
                     (i + 1 < placed.size() && touch(p, placed[i + 1])))) {
      continue;
    }
    if (p.start < labels_end + label_gap) continue;
    labels_end = p.end;
    axes.texts.push_back(p.text);
  }
}

// Frames, axis labels and titles.
Group Axes(const Layout& layout, const ChartSeries& series, std::string_view separator) {
  Group axes{"axes", {}, {}, {}};
  AddPanelFramesAndScales(layout, series, separator, axes);
  AddTimeMarks(layout, axes);
  axes.texts.push_back(Title("Datum/Zeit", (layout.left + layout.right) / 2,
                             layout.height - 0.55 * layout.font, layout.font, Text::Align::kMiddle,
                             kTextColor));
  return axes;
}

// The title names the log and the trip.
Group Heading(const Layout& layout, const Trip& trip, const std::string& name) {
  const ConvertSettings& settings = trip.Settings();
  const double font = layout.font;
  Group heading{"title", {}, {}, {}};
  heading.texts.push_back(Text{
      layout.left, 1.35 * font,
      name + ": " + ClockText(settings, trip.First()) + " bis " + ClockText(settings, trip.Last()) +
          ", Dauer " + DurationText(static_cast<std::int64_t>(layout.duration)),
      1.15 * font, true, Text::Align::kStart, Text::Anchor::kBaseline, kTextColor});
  return heading;
}

// A swatch and the name of each series, in one row below the title.
Group Legend(const Layout& layout, const ChartSeries& series) {
  const double font = layout.font;
  Group legend{"legend", {}, {}, {}};
  double x = layout.left;
  const double legend_y = std::round(2.75 * font);
  const auto entry = [&](const char* text, Color color) {
    const double size = std::round(0.8 * font);
    legend.rects.push_back(Rect{std::round(x), legend_y - std::round(size / 2), size, size, color});
    x += size + 0.4 * font;
    legend.texts.push_back(Text{x, legend_y, text, font, false, Text::Align::kStart,
                                Text::Anchor::kMiddle, kTextColor});
    x += static_cast<double>(CharacterCount(text)) * layout.char_width + 1.5 * font;
  };
  if (series.temperature) entry("Temperatur", kTemperatureColor);
  if (series.luminance) entry("Helligkeit", kLuminanceColor);
  if (series.shocks) entry("Erschütterung", kShockColor);
  if (series.transport) entry("Transport", kTransportColor);
  return legend;
}

}  // namespace

ChartSeries SeriesOf(const ConvertSettings& settings) {
  return {settings.IncludeTemp, settings.IncludeLum, settings.IncludeShocks, settings.IncludeTrans};
}

Drawing MakeChart(const Trip& trip, int width, int height, const std::string& name) {
  const ConvertSettings& settings = trip.Settings();
  const ChartSeries series = SeriesOf(settings);
  const Layout layout = LayOut(trip, series, width, height);
  Drawing drawing;
  drawing.width = width;
  drawing.height = height;
  // Painted in this order: the bands behind everything, the text on top.
  const Group empty;
  Group groups[] = {series.transport ? TransportBands(layout) : empty,
                    Grid(layout, series),
                    series.luminance ? LuminanceLine(layout) : empty,
                    series.temperature ? TemperatureLine(layout, settings) : empty,
                    series.shocks ? ShockBars(layout) : empty,
                    Axes(layout, series, settings.DecimalSeparator),
                    Heading(layout, trip, name),
                    Legend(layout, series)};
  for (Group& group : groups) {
    if (!group.Empty()) drawing.groups.push_back(std::move(group));
  }
  return drawing;
}

}  // namespace tessellog::cli
