// The frame (border and caption bar) that the window system puts around a
// top-level window, known before the window is first shown.
//
// A window that is sized or placed by its outer edges must know its frame
// before it appears: sizing or moving it again once it is on the screen
// makes a window manager move it (the manager places the frame by the old
// size and gravity, and the position Qt reports back is then off by the
// frame), and the next save stores the wrong position.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace tessellog {

// The frame `window` (a top-level widget, not yet shown) will get, as it is
// set up now (its window flags, and whether its size is fixed). It is
// measured on a stand-in window with the same set-up that is never shown,
// so `window` itself is left untouched: it keeps the path of a window that
// is placed before it exists, which puts its frame exactly where asked.
// Under X11 the window manager is asked through _NET_REQUEST_FRAME_EXTENTS,
// with a brief wait for its answer; without a window manager there is no
// frame. nullopt when the window system cannot tell before showing.
std::optional<QMargins> ExpectedFrame(const QWidget& window);

// Where a window whose outer frame is `frame` goes so that it lies within
// `area` (a screen's available area): its own position when it lies there
// already, otherwise moved just inside, by no more than it sticks out. A
// frame larger than the area keeps its top left corner (caption and system
// menu) inside.
QPoint KeptInside(const QRect& frame, const QRect& area);

}  // namespace tessellog
