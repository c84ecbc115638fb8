#include "ui/window_frame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(TESSELLOG_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#define TESSELLOG_ASK_X11_WINDOW_MANAGER 1
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#endif
#endif

namespace tessellog {

namespace {

#ifdef TESSELLOG_ASK_X11_WINDOW_MANAGER

// A window manager answers within milliseconds; this only bounds the wait
// for one that announced the request but never answers it.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(2);

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
  // when the request itself fails.
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a property, empty when it is absent or of another
// type.
std::vector<std::uint32_t> Property(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_atom_t property, xcb_atom_t type) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
  // An absent property is reported with type none, so the type comparison catches that case too.
  if (!reply || reply->type != type || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 16 bytes make four values. They are copied because the reply is freed
  // on return.
  return std::vector<std::uint32_t>(values,
                                    values + xcb_get_property_value_length(reply.get()) / 4);
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t extents) {
  const std::vector<std::uint32_t> values =
      Property(connection, window, extents, XCB_ATOM_CARDINAL);
  if (values.size() != 4) return std::nullopt;
  // QMargins takes left, top, right, bottom, so the middle two values change places: {1, 2, 30, 4}
  // becomes QMargins(1, 30, 2, 4).
  return QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]),
                  static_cast<int>(values[1]), static_cast<int>(values[3]));
}

std::optional<QMargins> AskWindowManager(QWidget* widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto window = static_cast<xcb_window_t>(widget->winId());

  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t root = tree->root;

  // No window manager that follows the desktop conventions: the bare X
  // server draws no frame.
  const std::vector<std::uint32_t> check =
      Property(connection, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
  if (check.empty()) return QMargins();

  const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  const std::vector<std::uint32_t> supported =
      Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  // A manager that does not list the request is not asked, which spares the caller the full
  // timeout.
  if (std::find(supported.begin(), supported.end(), request) == supported.end()) {
    return std::nullopt;
  }
  if (auto known = FrameExtents(connection, window, extents)) return known;

  xcb_client_message_event_t message = {};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto answer = FrameExtents(connection, window, extents)) return answer;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

#endif

}  // namespace

std::optional<QMargins> ExpectedFrame(const QWidget& window) {
  QWidget stand_in(nullptr, window.windowFlags());
  stand_in.resize(window.size());
  if (window.minimumSize() == window.maximumSize()) stand_in.setFixedSize(window.size());
  // Creates the native window without showing it; until then windowHandle() has nothing to return.
  stand_in.winId();
#ifdef TESSELLOG_ASK_X11_WINDOW_MANAGER
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return AskWindowManager(&stand_in);
#endif
  // Elsewhere (Windows, the offscreen platform) the native window knows its
  // frame from its style as soon as it exists; Wayland cannot place
  // windows, so its answer matters little.
  if (QWindow* handle = stand_in.windowHandle()) return handle->frameMargins();
  return std::nullopt;
}

// The low edge is tested last, so it wins when the frame does not fit. With low 0 and room 1920, a
// length of 300 at 1800 moves to 1620; a length of 2000 gives -80 first and then 0.
QPoint KeptInside(const QRect& frame, const QRect& area) {
  const auto axis = [](int at, int length, int low, int room) {
    if (at + length > low + room) at = low + room - length;
    return at < low ? low : at;
  };
  return {axis(frame.x(), frame.width(), area.x(), area.width()),
          axis(frame.y(), frame.height(), area.y(), area.height())};
}

}  // namespace tessellog
