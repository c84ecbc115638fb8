#include "ui/input_blocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace tessellog {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// The top-level widget an object belongs to: a widget's window, a native
// window's widget, or for anything else (a shortcut) that of its owner.
QWidget* OwningWindow(QObject* object) {
  for (QObject* o = object; o != nullptr; o = o->parent()) {
    if (o->isWidgetType()) return static_cast<QWidget*>(o)->window();
  }
  return nullptr;
}

}  // namespace

InputBlocker::InputBlocker(QWidget* window, std::function<void()> on_close)
    : window_(window), on_close_(std::move(on_close)) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::Blocks(QObject* receiver, const QEvent* event) const {
  if (!IsUserInput(event->type())) return false;
  if (auto* native = qobject_cast<QWindow*>(receiver)) return native == window_->windowHandle();
  return OwningWindow(receiver) == window_;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (!Blocks(watched, event)) return false;
  if (event->type() == QEvent::Close && on_close_) on_close_();
  // Ignored and handled: a close request stays unanswered, a drag is
  // refused, and nothing else sees the event.
  event->ignore();
  return true;
}

}  // namespace tessellog
