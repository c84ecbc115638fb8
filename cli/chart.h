// The chart of --plot: a trip over time, laid out as shapes, and the SVG
// text of such a drawing. No Qt here; the PNG painter is a module of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/drawing.h"
#include "cli/trip.h"

namespace tessellog::cli {

// The series a chart shows, in the order of the legend, each while its
// column is on: temperature as a line, luminance as a line on an axis of its
// own, shocks as bars, the transported time as bands.
struct ChartSeries {
  bool temperature = false, luminance = false, shocks = false, transport = false;
  bool Any() const { return temperature || luminance || shocks || transport; }
};
ChartSeries SeriesOf(const ConvertSettings& settings);

// Group names of the series in a Drawing.
inline constexpr std::string_view kTemperatureGroup = "temperature";
inline constexpr std::string_view kLuminanceGroup = "luminance";
inline constexpr std::string_view kShockGroup = "shocks";
inline constexpr std::string_view kTransportGroup = "transport";

// Sizes --plot-size accepts.
inline constexpr int kMinChartWidth = 400, kMaxChartWidth = 8000;
inline constexpr int kMinChartHeight = 300, kMaxChartHeight = 8000;

// The chart of `trip`, which must have kept its spans and have rows, at
// `width` x `height` pixels; `name` names the log in the title. Each pixel
// column of the plot shows the lowest and highest value of its rows, so a
// year of records draws as fast as a day.
Drawing MakeChart(const Trip& trip, int width, int height, const std::string& name);

// `drawing` as an SVG file of its size in pixels; each group is a <g> with
// the group's name as id.
std::string SvgText(const Drawing& drawing);

// Nice axis steps between `low` and `high` (1, 2 or 5 times a power of
// ten), about `count` of them; the values run from a multiple of the step at
// or below `low` to one at or above `high`. An empty range is widened.
struct AxisScale {
  double low = 0, high = 1, step = 1;
  int decimals = 0;  // digits after the separator that the step needs
  std::vector<double> Values() const;
};
AxisScale NiceScale(double low, double high, int count, bool whole_numbers);

// Where the time axis has its marks: seconds after the first row, each with
// its label in the table's date/time form. At most as many as fit into
// `pixels` with labels of `char_width` per character and a gap between.
struct TimeMark {
  double seconds = 0;
  std::string label;
};
std::vector<TimeMark> TimeMarks(const Trip& trip, double pixels, double char_width, double gap);

}  // namespace tessellog::cli
