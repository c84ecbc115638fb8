// The one error type that leaves the engine and the settings store.
#pragma once

#include <stdexcept>
#include <string>

namespace tessellog {

// An input/output or settings-store failure. what() is the German message
// the user sees (without the final full stop that the error box appends).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tessellog
