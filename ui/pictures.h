// The program's own pictures and the window font.
#pragma once

#include <QFont>
#include <QIcon>

namespace tessellog {

// The glyph of the two chooser buttons and of the run button: the enabled
// glyph as the icon's normal pixmap, the disabled one as its disabled pixmap.
QIcon FileButtonGlyph();
QIcon RunButtonGlyph();
// The program's main icon, 32 x 32.
QIcon MainIcon();

// "MS Sans Serif" at 11 pixels where it is installed, else Liberation Sans
// (metric-compatible with the Windows sans fonts) at the same pixel size.
QFont WindowFont();

}  // namespace tessellog
