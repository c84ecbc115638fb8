#include "ui/drops.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include "platform/names.h"

namespace tessellog {

std::optional<std::string> DroppedLogName(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  const QUrl& url = urls.first();
#ifdef _WIN32
  const std::string name = url.toLocalFile().toStdString();
#else
  // Another machine's file, even if reachable by that name here, is not
  // this machine's.
  if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) return std::nullopt;
  // The path's bytes as the URL encodes them, so that a name that is not
  // valid UTF-8 arrives unchanged.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  const std::string name(bytes.constData(), static_cast<std::size_t>(bytes.size()));
#endif
  if (!platform::Exists(name) || platform::IsFolder(name)) return std::nullopt;
  return name;
}

}  // namespace tessellog
