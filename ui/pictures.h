// The program's own pictures and the window's look: font and style.
#pragma once

#include <QFont>
#include <QIcon>

class QStyle;

namespace tessellog {

// The glyph of the two chooser buttons and of the run button: the enabled
// glyph as the icon's normal pixmap, the disabled one as its disabled pixmap.
QIcon FileButtonGlyph();
QIcon RunButtonGlyph();
// The program's main icon: the 32 x 32 design, and the same drawn for the sizes
// of the desktop's icon theme.
QIcon MainIcon();

// At 11 pixels: on Windows "Microsoft Sans Serif" (the TrueType face),
// else "MS Sans Serif" where it is installed, else Liberation Sans
// (metric-compatible with the Windows sans fonts) at the same pixel size.
QFont WindowFont();

// Qt's built-in "Windows" style, shared by every control of the main window
// (null where Qt was built without it). The window's pixel layout was drawn
// for those metrics: a group box's frame line runs through its caption,
// check indicators are 13 pixels, fields have a 2-pixel sunken border.
QStyle* WindowStyle();

}  // namespace tessellog
