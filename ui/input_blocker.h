// Keeps user input away from one window while a run blocks its thread.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tessellog {

// While it exists, every piece of user input meant for `window` or any
// control in it is dropped: mouse, keyboard (shortcuts included), wheel,
// touch, tablet, drag and drop, context menus and requests to close the
// window. Unlike a disabled window, the controls keep their normal look and
// the focus stays where it is. Other windows (a message box shown during
// the run) get their input as usual. A request to close the window is
// dropped like the rest, but `on_close` (when given) hears of it, so that
// it can be carried out once the window takes input again.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(QWidget* window, std::function<void()> on_close = {});
  ~InputBlocker() override;
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

  // Whether `event` for `receiver` would be dropped.
  bool Blocks(QObject* receiver, const QEvent* event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void()> on_close_;
};

}  // namespace tessellog
