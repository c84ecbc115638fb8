#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "utf8.h"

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

}  // namespace

ChartSeries SeriesOf(const ConvertSettings& settings) {
  return {settings.IncludeTemp, settings.IncludeLum, settings.IncludeShocks, settings.IncludeTrans};
}

Drawing MakeChart(const Trip& trip, int width, int height, const std::string& name) {
  const ConvertSettings& settings = trip.Settings();
  const ChartSeries series = SeriesOf(settings);
  const TripSpan& whole = trip.Whole();
  const std::string& separator = settings.DecimalSeparator;
  Drawing drawing;
  drawing.width = width;
  drawing.height = height;
  const double font = std::clamp(height / 43.0, 10.0, 40.0);
  const double char_width = 0.56 * font;

  // Scales first: their labels decide the margins.
  const double temp_low = TemperatureValue(whole.temp_min, settings);
  const double temp_high = TemperatureValue(whole.temp_max, settings);
  const AxisScale temp_scale = NiceScale(temp_low, temp_high, 5, !settings.Use16BitTemp);
  const AxisScale lum_scale = NiceScale(0, static_cast<double>(whole.lum_max), 5, true);
  const AxisScale shock_scale = NiceScale(0, static_cast<double>(whole.shock_max), 3, true);
  const bool upper = series.temperature || series.luminance;
  const auto widest = [&](const AxisScale& scale) {
    double chars = 0;
    for (double v : scale.Values()) {
      chars = std::max(
          chars, static_cast<double>(CharacterCount(NumberText(v, scale.decimals, separator))));
    }
    return chars * char_width;
  };
  double left_labels = 0;
  if (series.temperature) left_labels = widest(temp_scale);
  if (series.shocks) left_labels = std::max(left_labels, widest(shock_scale));
  const double left = std::ceil(std::max(left_labels + 1.0 * font, 2.5 * font));
  const double right_margin =
      std::ceil(series.luminance ? widest(lum_scale) + 1.0 * font : 2.5 * font);
  const int pixels = std::max(1, static_cast<int>(width - left - right_margin));
  const double right = left + pixels;

  // Panels: values above, shocks below, or one of them alone.
  const double top = std::round(5.0 * font);
  const double bottom = std::round(height - 3.0 * font);
  const double gap = std::round(1.8 * font);
  Panel value_panel{top, bottom}, shock_panel{top, bottom};
  if (upper && series.shocks) {
    value_panel.bottom = std::round(top + (bottom - top - gap) * 0.68);
    shock_panel.top = value_panel.bottom + gap;
  }
  const double band_top = top, band_bottom = bottom;

  const std::vector<Column> columns = Columns(trip, left, pixels);
  const bool rows_as_columns = trip.Rows() <= static_cast<std::uint64_t>(pixels);
  const double duration = static_cast<double>(trip.Rows()) * static_cast<double>(trip.Step());
  const std::vector<TimeMark> marks = TimeMarks(trip, pixels, char_width, 1.5 * font);

  Group transport{std::string(kTransportGroup), {}, {}, {}};
  if (series.transport) {
    for (std::size_t c = 0; c < columns.size();) {
      if (columns[c].span.transported_rows == 0) {
        ++c;
        continue;
      }
      std::size_t end = c;
      while (end + 1 < columns.size() && columns[end + 1].span.transported_rows > 0) ++end;
      transport.rects.push_back(Rect{columns[c].x0, band_top, columns[end].x1 - columns[c].x0,
                                     band_bottom - band_top, kTransportColor});
      c = end + 1;
    }
  }

  Group grid{"grid", {}, {}, {}};
  const auto horizontal_grid = [&](const AxisScale& scale, const Panel& panel) {
    for (double v : scale.Values()) {
      const double y = Sharp(Height(scale, v, panel.top, panel.bottom));
      grid.lines.push_back(Segment(left, y, right, y, kGridColor));
    }
  };
  if (series.temperature) {
    horizontal_grid(temp_scale, value_panel);
  } else if (series.luminance) {
    horizontal_grid(lum_scale, value_panel);
  }
  if (series.shocks) horizontal_grid(shock_scale, shock_panel);
  for (const TimeMark& mark : marks) {
    const double x = Sharp(left + mark.seconds / duration * pixels);
    grid.lines.push_back(Segment(x, top, x, bottom, kGridColor));
  }

  Group luminance{std::string(kLuminanceGroup), {}, {}, {}};
  if (series.luminance) {
    luminance.lines.push_back(ValueLine(
        columns, rows_as_columns,
        [&](const TripSpan& s) {
          return Height(lum_scale, s.lum_min, value_panel.top, value_panel.bottom);
        },
        [&](const TripSpan& s) {
          return Height(lum_scale, s.lum_max, value_panel.top, value_panel.bottom);
        },
        kLuminanceColor, 1.2));
  }
  Group temperature{std::string(kTemperatureGroup), {}, {}, {}};
  if (series.temperature) {
    temperature.lines.push_back(ValueLine(
        columns, rows_as_columns,
        [&](const TripSpan& s) {
          return Height(temp_scale, TemperatureValue(s.temp_min, settings), value_panel.top,
                        value_panel.bottom);
        },
        [&](const TripSpan& s) {
          return Height(temp_scale, TemperatureValue(s.temp_max, settings), value_panel.top,
                        value_panel.bottom);
        },
        kTemperatureColor, 1.6));
  }
  Group shocks{std::string(kShockGroup), {}, {}, {}};
  if (series.shocks) {
    for (const Column& column : columns) {
      if (column.span.rows == 0 || column.span.shock_max == 0) continue;
      const double y =
          Height(shock_scale, column.span.shock_max, shock_panel.top, shock_panel.bottom);
      double x0 = column.x0, x1 = column.x1;
      if (x1 - x0 >= 4) {  // wide bars keep a gap between them
        const double inset = (x1 - x0) * 0.15;
        x0 += inset;
        x1 -= inset;
      }
      shocks.rects.push_back(Rect{x0, y, x1 - x0, shock_panel.bottom - y, kShockColor});
    }
  }

  // Frames, axis labels and titles.
  Group axes{"axes", {}, {}, {}};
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
  const auto title = [&](const std::string& text, double x, double y, Text::Align align,
                         Color color) {
    axes.texts.push_back(Text{x, y, text, font, true, align, Text::Anchor::kBaseline, color});
  };
  if (upper) frame(value_panel);
  if (series.shocks) frame(shock_panel);
  if (!upper && !series.shocks) frame(value_panel);
  if (series.temperature) {
    labels(temp_scale, value_panel, false);
    title("Temperatur", left, value_panel.top - 0.5 * font, Text::Align::kStart, kTemperatureColor);
  }
  if (series.luminance) {
    labels(lum_scale, value_panel, true);
    title("Helligkeit", right, value_panel.top - 0.5 * font, Text::Align::kEnd, kLuminanceColor);
  }
  if (series.shocks) {
    labels(shock_scale, shock_panel, false);
    title("Erschütterung", left, shock_panel.top - 0.5 * font, Text::Align::kStart, kShockColor);
  }
  // A label at an edge stays inside the picture. Pushed inwards, it may
  // reach its neighbour's place: then it keeps only its mark, as the title
  // names the first and the last row anyway. Any other label that would
  // touch the one before it does the same.
  struct Placed {
    Text text;
    double start, end;
    bool pushed;
  };
  std::vector<Placed> placed;
  for (const TimeMark& mark : marks) {
    const double x = left + mark.seconds / duration * pixels;
    axes.lines.push_back(Segment(Sharp(x), bottom, Sharp(x), bottom + 0.3 * font, kFrameColor));
    Placed p{Text{x, bottom + 0.45 * font, mark.label, font, false, Text::Align::kMiddle,
                  Text::Anchor::kTop, kTextColor},
             0, 0, true};
    const double label_width = static_cast<double>(CharacterCount(mark.label)) * char_width;
    if (x - label_width / 2 < 2) {
      p.text.align = Text::Align::kStart;
      p.start = x;
    } else if (x + label_width / 2 > width - 2) {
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
  title("Datum/Zeit", (left + right) / 2, height - 0.55 * font, Text::Align::kMiddle, kTextColor);

  // The title names the log and the trip; the legend the series.
  Group heading{"title", {}, {}, {}};
  heading.texts.push_back(Text{
      left, 1.35 * font,
      name + ": " + ClockText(settings, trip.First()) + " bis " + ClockText(settings, trip.Last()) +
          ", Dauer " + DurationText(static_cast<std::int64_t>(duration)),
      1.15 * font, true, Text::Align::kStart, Text::Anchor::kBaseline, kTextColor});
  Group legend{"legend", {}, {}, {}};
  double x = left;
  const double legend_y = std::round(2.75 * font);
  const auto entry = [&](const char* text, Color color) {
    const double size = std::round(0.8 * font);
    legend.rects.push_back(Rect{std::round(x), legend_y - std::round(size / 2), size, size, color});
    x += size + 0.4 * font;
    legend.texts.push_back(Text{x, legend_y, text, font, false, Text::Align::kStart,
                                Text::Anchor::kMiddle, kTextColor});
    x += static_cast<double>(CharacterCount(text)) * char_width + 1.5 * font;
  };
  if (series.temperature) entry("Temperatur", kTemperatureColor);
  if (series.luminance) entry("Helligkeit", kLuminanceColor);
  if (series.shocks) entry("Erschütterung", kShockColor);
  if (series.transport) entry("Transport", kTransportColor);

  for (Group* group :
       {&transport, &grid, &luminance, &temperature, &shocks, &axes, &heading, &legend}) {
    if (!group->Empty()) drawing.groups.push_back(std::move(*group));
  }
  return drawing;
}

}  // namespace tessellog::cli
