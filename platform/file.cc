#include "file.h"

namespace tessellog::platform {

bool ReadAll(File& file, std::string& text, std::size_t limit) {
  text.clear();
  char buffer[8192];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(buffer, sizeof buffer, got) != 0) return false;
    if (got == 0) return true;
    text.append(buffer, got);
    if (text.size() > limit) return false;
  }
}

}  // namespace tessellog::platform
