// The one error type that leaves the engine and the settings store.
#pragma once

#include <stdexcept>
#include <string>

namespace tessellog {

// An input/output or settings-store failure. what() is the German message
// the user sees (without the final full stop that the error box appends);
// ErrorNumber() the system's error number behind it, 0 when there is none.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, int error_number = 0)
      : std::runtime_error(message), error_number_(error_number) {}
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_;
};

}  // namespace tessellog
