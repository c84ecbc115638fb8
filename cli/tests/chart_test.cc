/*
 * Checks a trip's chart in its stages: the marks and scales of the axes, the drawing MakeChart
 * builds, and the SVG text made of it. The tests fill a Trip row by row, advancing a LogClock by
 * the trip's step after each, and ask for the chart or its marks only when all rows are in. They
 * then find the drawing's groups by name and compare lines, rectangles and texts, taking pixel
 * positions from the plot's own frame.
 */
#include "cli/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessellog::cli {
namespace {

// The result points into the drawing and is valid only as long as that lives. Null means the group
// was not drawn, which is how a series left out is recognised.
const Group* Find(const Drawing& drawing, std::string_view name) {
  for (const Group& group : drawing.groups) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

// A trip of `rows` quiet records at 20 degrees, with the exceptions given.
struct Trip50k {
  // Even over all 1200 pixels of the widest chart here, more than 41 rows share a pixel column, so
  // a single odd row is lost unless the thinning keeps extremes.
  static constexpr std::uint64_t kRows = 50000;
  static constexpr std::uint64_t kSpike = 31234, kDip = 777, kShock = 40000;
  static constexpr std::uint64_t kTransportFrom = 20000, kTransportTo = 20999;

  explicit Trip50k(const ConvertSettings& settings) : trip(settings, true) {
    LogClock clock = LogClock::Start(settings);
    for (std::uint64_t i = 0; i < kRows; ++i) {
      LogRecord r{1, 0, 2560, 100};
      // The spike lies as far above the quiet 2560 as the dip lies below it, 1280 each way.
      if (i == kSpike) r.Temp = 3840;
      if (i == kDip) r.Temp = 1280;
      if (i == kShock) r.Shock = 800;
      trip.Row(r, clock, i >= kTransportFrom && i <= kTransportTo);
      clock.Advance(trip.Step());
    }
  }
  Trip trip;
};

ConvertSettings SixteenBit() {
  ConvertSettings s;
  s.Use16BitTemp = true;
  return s;
}

TEST(Chart, EachPixelColumnShowsTheExtremesOfItsRows) {
  const Trip50k t(SixteenBit());
  const Drawing drawing = MakeChart(t.trip, 1200, 600, "trip.bin");
  EXPECT_EQ(drawing.width, 1200);
  EXPECT_EQ(drawing.height, 600);
  // The plot's frame is the first line of the axes.
  const Group* axes = Find(drawing, "axes");
  ASSERT_NE(axes, nullptr);
  const Polyline& frame = axes->lines.front();
  // The frame's line runs through the centres of its pixels. Half a pixel less gives the pixel's
  // edge, from which the columns are counted. This needs the frame's first two points to be its
  // left and right ends.
  const double left = frame.points[0].x - 0.5;
  const double pixels = frame.points[1].x - frame.points[0].x;
  // A row lands in the pixel column of the first row of its span.
  const auto column = [&](std::uint64_t row) {
    // Rows are kept in spans, and a span is placed by its first row: with 16 rows to a span, for
    // example, row 777 would count as row 768.
    const std::uint64_t first = row - row % t.trip.RowsPerSpan();
    return left + std::floor(static_cast<double>(first) * pixels / Trip50k::kRows);
  };

  const Group* temperature = Find(drawing, kTemperatureGroup);
  ASSERT_NE(temperature, nullptr);
  ASSERT_EQ(temperature->lines.size(), 1u);
  const std::vector<Point>& line = temperature->lines[0].points;
  // A pixel column needs no more than two points, its lowest and its highest, however many rows it
  // stands for.
  EXPECT_LE(line.size(), 2 * static_cast<std::size_t>(pixels));
  const auto by_y = [](const Point& a, const Point& b) { return a.y < b.y; };
  // The y axis of the drawing points down, so the warmest point has the smallest y.
  const Point highest = *std::min_element(line.begin(), line.end(), by_y);
  const Point lowest = *std::max_element(line.begin(), line.end(), by_y);
  EXPECT_EQ(highest.x, column(Trip50k::kSpike) + 0.5);
  EXPECT_EQ(lowest.x, column(Trip50k::kDip) + 0.5);
  // Every other point is a plain row's, on one height.
  EXPECT_EQ(std::count_if(line.begin(), line.end(),
                          [&](const Point& p) { return p.y != highest.y && p.y != lowest.y; }),
            static_cast<std::ptrdiff_t>(line.size()) - 2);

  const Group* shocks = Find(drawing, kShockGroup);
  ASSERT_NE(shocks, nullptr);
  ASSERT_EQ(shocks->rects.size(), 1u);
  EXPECT_EQ(shocks->rects[0].x, column(Trip50k::kShock));
  EXPECT_EQ(shocks->rects[0].width, 1);

  const Group* transport = Find(drawing, kTransportGroup);
  ASSERT_NE(transport, nullptr);
  ASSERT_EQ(transport->rects.size(), 1u);
  EXPECT_EQ(transport->rects[0].x, column(Trip50k::kTransportFrom));
  // The band covers the whole pixel of its last row, so it ends one past that column.
  EXPECT_EQ(transport->rects[0].x + transport->rects[0].width, column(Trip50k::kTransportTo) + 1);
}

TEST(Chart, TheSeriesAreThoseOfTheChosenColumns) {
  struct Case {
    bool temp, lum, shocks, trans;
  };
  // Each flag is on in one row and off in another, so a group that is drawn regardless of its
  // setting, or never, makes a row fail.
  for (const Case& c : {Case{true, true, true, true}, Case{true, false, false, false},
                        Case{false, true, false, true}, Case{false, false, true, false}}) {
    ConvertSettings s = SixteenBit();
    s.IncludeTemp = c.temp;
    s.IncludeLum = c.lum;
    s.IncludeShocks = c.shocks;
    s.IncludeTrans = c.trans;
    const Trip50k t(s);
    const Drawing drawing = MakeChart(t.trip, 800, 400, "x");
    EXPECT_EQ(Find(drawing, kTemperatureGroup) != nullptr, c.temp);
    EXPECT_EQ(Find(drawing, kLuminanceGroup) != nullptr, c.lum);
    EXPECT_EQ(Find(drawing, kShockGroup) != nullptr, c.shocks);
    EXPECT_EQ(Find(drawing, kTransportGroup) != nullptr, c.trans);
    EXPECT_TRUE(SeriesOf(s).Any());
  }
  ConvertSettings none;
  none.IncludeTemp = none.IncludeLum = none.IncludeShocks = none.IncludeTrans = false;
  EXPECT_FALSE(SeriesOf(none).Any());
}

TEST(Chart, SvgEscapesTheTitleAndNamesItsGroups) {
  const Trip50k t(SixteenBit());
  const std::string svg = SvgText(MakeChart(t.trip, 1200, 600, "a&b<c>.bin"));
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_NE(svg.find("width=\"1200\" height=\"600\" viewBox=\"0 0 1200 600\""), std::string::npos);
  // In XML "&" and "<" would begin markup, so they must appear as entities. The check below makes
  // sure that no unescaped copy stands beside this one.
  EXPECT_NE(svg.find("a&amp;b&lt;c&gt;.bin: 01.01/00:00:00 bis"), std::string::npos);
  EXPECT_EQ(svg.find("a&b"), std::string::npos);
  for (const char* id : {"temperature", "luminance", "shocks", "transport"}) {
    EXPECT_NE(svg.find(std::string("<g id=\"") + id + "\">"), std::string::npos) << id;
  }
}

struct MarkCase {
  const char* what;
  int month, day, hour;
  std::uint16_t iso_year;
  std::uint16_t reduce;  // step: 5 s each
  std::uint64_t rows;
  std::vector<const char*> first_labels;
  std::size_t count;
};

TEST(Chart, TimeMarksSitOnRoundValuesOfTheLogsClock) {
  // With reduce 720 a row stands for 3600 s, so 36 rows are 36 hours, and marks every six hours
  // make 7 with both ends counted. With reduce 1, 24 rows are 120 s: marks at 0, 30, 60, 90 and
  // 120 make 5.
  const MarkCase cases[] = {
      {"a day and a half: every six hours",
       3,
       5,
       6,
       0,
       720,
       36,
       {"05.03/06:00", "05.03/12:00", "05.03/18:00", "06.03/00:00", "06.03/06:00"},
       7},
      // Nine labels of 15 seconds would need 1156 pixels.
      {"two minutes: every 30 seconds", 3, 5, 6, 0, 1, 24, {"05.03/06:00:00", "05.03/06:00:30"}, 5},
      {"four months in ISO form: every two weeks, across the year's end",
       12,
       1,
       0,
       2026,
       720,
       2880,
       {"2026-12-01", "2026-12-15", "2026-12-29", "2027-01-12"},
       9},
      {"a year: the first of each month",
       1,
       1,
       0,
       0,
       720,
       8760,
       {"01.01", "01.02", "01.03", "01.04"},
       13},
  };
  for (const MarkCase& c : cases) {
    ConvertSettings s;
    s.StartMonth = static_cast<std::uint16_t>(c.month);
    s.StartDay = static_cast<std::uint16_t>(c.day);
    s.StartHour = static_cast<std::uint16_t>(c.hour);
    s.IsoYear = c.iso_year;
    s.ReduceData = c.reduce;
    Trip trip(s, false);
    LogClock clock = LogClock::Start(s);
    for (std::uint64_t i = 0; i < c.rows; ++i) {
      trip.Row({}, clock, false);
      clock.Advance(trip.Step());
    }
    const std::vector<TimeMark> marks = TimeMarks(trip, 1100, 7.84, 21);
    ASSERT_EQ(marks.size(), c.count) << c.what;
    for (std::size_t i = 0; i < c.first_labels.size(); ++i) {
      EXPECT_EQ(marks[i].label, c.first_labels[i]) << c.what;
    }
    double labels = 0;  // side by side, with the gaps between them
    for (std::size_t i = 0; i < marks.size(); ++i) {
      // The two-minute case has five labels of 14 characters: 5 * 14 * 7.84 + 4 * 21 = 632.8, well
      // within the 1100 pixels given to TimeMarks.
      labels += static_cast<double>(marks[i].label.size()) * 7.84 + (i > 0 ? 21 : 0);
      if (i > 0) {
        EXPECT_GT(marks[i].seconds, marks[i - 1].seconds) << c.what;
      }
    }
    EXPECT_LE(labels, 1100) << c.what;
  }
}

TEST(Chart, TimeLabelsNeverTouchAndThoseAtTheEdgesMakeWay) {
  // A day and a half over the turn of the year, marks every six hours: the
  // labels at both ends would be pushed inwards onto their neighbours.
  ConvertSettings s = SixteenBit();
  s.StartMonth = 12;
  s.StartDay = 31;
  s.StartHour = 18;
  s.IsoYear = 2026;
  s.ReduceData = 720;
  Trip trip(s, true);
  LogClock clock = LogClock::Start(s);
  for (int i = 0; i < 36; ++i) {
    trip.Row({1, 0, 2560, 100}, clock, false);
    clock.Advance(trip.Step());
  }
  const Drawing drawing = MakeChart(trip, 800, 400, "x");
  const Group* axes = Find(drawing, "axes");
  ASSERT_NE(axes, nullptr);
  std::vector<std::pair<double, double>> spans;  // of the time labels, left to right
  std::vector<std::string> labels;
  for (const Text& text : axes->texts) {
    if (text.anchor != Text::Anchor::kTop) continue;
    // The drawing holds no text widths, so each character is taken as 0.56 of the font size. At
    // size 14 that is the 7.84 used in the test above.
    const double width = static_cast<double>(text.text.size()) * 0.56 * text.size;
    const double start = text.align == Text::Align::kStart ? text.x
                         : text.align == Text::Align::kEnd ? text.x - width
                                                           : text.x - width / 2;
    spans.emplace_back(start, start + width);
    labels.push_back(text.text);
  }
  // The 36 hours hold seven marks, from 2026-12-31 18:00 to 2027-01-02 06:00. The first and the
  // last go without a label, which leaves these five.
  EXPECT_EQ(labels,
            (std::vector<std::string>{"2027-01-01 00:00", "2027-01-01 06:00", "2027-01-01 12:00",
                                      "2027-01-01 18:00", "2027-01-02 00:00"}));
  for (std::size_t i = 1; i < spans.size(); ++i) {
    EXPECT_LT(spans[i - 1].second, spans[i].first) << labels[i];
  }
}

TEST(Chart, NiceScales) {
  struct Case {
    double low, high;
    int count;
    bool whole;
    double scale_low, scale_high, step;
    int decimals;
  };
  // The ends are rounded outwards to whole steps: 0..1023 in steps of 500 becomes 0..1500, and
  // 0.12..0.37 in steps of 0.05 becomes 0.1..0.4. A range without width still gets a scale with a
  // step above zero, 20..20.5 or, where only whole steps are allowed, 0..1. The decimals are those
  // the step needs, two for 0.05.
  const Case cases[] = {
      {0, 1023, 3, true, 0, 1500, 500, 0},       {2.05, 26.09, 5, false, 0, 30, 5, 0},
      {20, 20, 5, false, 20, 20.5, 0.1, 1},      {0, 0, 5, true, 0, 1, 1, 0},
      {0.12, 0.37, 5, false, 0.1, 0.4, 0.05, 2},
  };
  for (const Case& c : cases) {
    const AxisScale scale = NiceScale(c.low, c.high, c.count, c.whole);
    EXPECT_DOUBLE_EQ(scale.low, c.scale_low) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(scale.high, c.scale_high) << c.low << ".." << c.high;
    EXPECT_DOUBLE_EQ(scale.step, c.step) << c.low << ".." << c.high;
    EXPECT_EQ(scale.decimals, c.decimals) << c.low << ".." << c.high;
  }
}

}  // namespace
}  // namespace tessellog::cli
