// The PNG painter of tessellog-convert --plot: paints a Drawing with Qt into
// an image. Built as a module that the converter loads only to draw a PNG,
// so that no other run loads Qt. Needs no display: Qt runs on its offscreen
// platform.
#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "cli/drawing.h"

namespace {

using tessellog::cli::Color;
using tessellog::cli::Drawing;
using tessellog::cli::Polyline;
using tessellog::cli::Rect;
using tessellog::cli::Text;

QColor ToQt(Color color) {
  return QColor(color.r, color.g, color.b, color.alpha);
}

// Qt's warnings go into the error text of a failed painting instead of
// onto the converter's standard error.
QString* messages = nullptr;

void KeepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (messages != nullptr) {
    if (!messages->isEmpty()) messages->append(QStringLiteral("; "));
    messages->append(text);
  }
}

struct Painter {
  QPainter& painter;
  const QString& family;

  void operator()(const Polyline& line) const {
    if (line.points.empty()) return;
    QPen pen(ToQt(line.color), line.width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    if (line.dashed) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    if (line.points.size() == 1) {
      painter.drawPoint(QPointF(line.points[0].x, line.points[0].y));
      return;
    }
    // In pieces: Qt fills a stroked line as one shape, and a line that goes
    // up and down in every pixel column of a long trip would cross each
    // pixel row thousands of times. Pieces share their end points.
    constexpr std::size_t kPiece = 32;
    QPolygonF points;
    for (std::size_t start = 0; start + 1 < line.points.size(); start += kPiece) {
      points.clear();
      const std::size_t end = std::min(start + kPiece, line.points.size() - 1);
      for (std::size_t i = start; i <= end; ++i) {
        points << QPointF(line.points[i].x, line.points[i].y);
      }
      painter.drawPolyline(points);
    }
  }

  void operator()(const Rect& rect) const {
    painter.fillRect(QRectF(rect.x, rect.y, rect.width, rect.height), ToQt(rect.fill));
  }

  void operator()(const Text& text) const {
    QFont font(family);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(text.size))));
    font.setBold(text.bold);
    const QString shown =
        QString::fromUtf8(text.text.data(), static_cast<qsizetype>(text.text.size()));
    const double width = QFontMetricsF(font).horizontalAdvance(shown);
    double x = text.x;
    if (text.align == Text::Align::kMiddle) x -= width / 2;
    if (text.align == Text::Align::kEnd) x -= width;
    painter.setFont(font);
    painter.setPen(ToQt(text.color));
    painter.drawText(QPointF(x, tessellog::cli::Baseline(text)), shown);
  }
};

}  // namespace

// Paints `drawing` and puts the PNG file's bytes into `png`; false with
// `error` (German, Qt's own words appended) when that fails.
extern "C" Q_DECL_EXPORT bool TessellogPaintPng(const Drawing* drawing, std::string* png,
                                                std::string* error) {
  static_assert(std::is_same_v<decltype(&TessellogPaintPng), tessellog::cli::PaintPngFunction>);
  QString kept;
  messages = &kept;
  const QtMessageHandler previous = qInstallMessageHandler(KeepMessage);
  bool painted = false;
  {
    // Offscreen, whatever the environment says: a converter must run
    // without a display, and must not open a window when there is one.
    // Qt takes the options out of argv, and keeps argc and argv for the
    // application's life.
    char program[] = "tessellog-convert";
    char platform_option[] = "-platform";
    char platform[] = "offscreen";
    char* argv[] = {program, platform_option, platform, nullptr};
    int argc = 3;
    QGuiApplication application(argc, argv);

    QImage image(drawing->width, drawing->height, QImage::Format_RGB32);
    if (!image.isNull()) {
      image.fill(ToQt(drawing->background));
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      const QString family = QString::fromStdString(drawing->font);
      const Painter paint{painter, family};
      for (const auto& group : drawing->groups) {
        for (const Rect& rect : group.rects) paint(rect);
        for (const Polyline& line : group.lines) paint(line);
        for (const Text& text : group.texts) paint(text);
      }
      painter.end();
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      if (image.save(&buffer, "PNG")) {
        png->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        painted = true;
      }
    }
  }
  qInstallMessageHandler(previous);
  messages = nullptr;
  if (!painted) {
    *error = "Qt konnte das Bild nicht malen";
    if (!kept.isEmpty()) *error += " (" + kept.toStdString() + ")";
  }
  return painted;
}
