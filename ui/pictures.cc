#include "ui/pictures.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include "pictures/file_button.xpm"
#include "pictures/run_button.xpm"

namespace tessellog {

namespace {

// A picture holds the enabled glyph on the left, the disabled one on the
// right, each 16 x 16.
QIcon GlyphPair(const char* const xpm[]) {
  const QPixmap both(xpm);
  QIcon icon;
  icon.addPixmap(both.copy(0, 0, 16, 16), QIcon::Normal);
  icon.addPixmap(both.copy(16, 0, 16, 16), QIcon::Disabled);
  return icon;
}

}  // namespace

QIcon FileButtonGlyph() {
  return GlyphPair(file_button_xpm);
}

QIcon RunButtonGlyph() {
  return GlyphPair(run_button_xpm);
}

QIcon MainIcon() {
  // One PNG per size, the files that the desktop's icon theme gets, so the
  // window's caption, the task switcher and the menu show the same pictures.
  QIcon icon;
  QDirIterator sizes(QStringLiteral(":/icon"), {QStringLiteral("tessellog.png")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (sizes.hasNext()) icon.addFile(sizes.next());
  return icon;
}

QFont WindowFont() {
  // On Windows, "MS Sans Serif" is a raster face with fixed sizes: asked for
  // 11 pixels it draws its next larger size, and labels are cut at the
  // group boxes' edges. Its TrueType twin there scales to the 8-point look.
#ifdef _WIN32
  const QString faces[] = {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MS Sans Serif")};
#else
  const QString faces[] = {QStringLiteral("MS Sans Serif")};
#endif
  const QStringList installed = QFontDatabase::families();
  QString family = QStringLiteral("Liberation Sans");
  for (const QString& face : faces) {
    if (installed.contains(face)) {
      family = face;
      break;
    }
  }
  QFont font(family);
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

QStyle* WindowStyle() {
  // Owned by the application object, so it outlives every window.
  static QStyle* const style = [] {
    QStyle* created = QStyleFactory::create(QStringLiteral("Windows"));
    if (created != nullptr) created->setParent(qApp);
    return created;
  }();
  return style;
}

}  // namespace tessellog
