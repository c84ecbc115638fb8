// Windows only: names between the program's UTF-8 and the system's UTF-16.
#pragma once

#include <string>

#include "common/windows_api.h"

namespace tessellog::platform {

// The UTF-16 form of a UTF-8 name; false for text that is not UTF-8 or
// holds a zero character, neither of which names a file.
bool WideName(const std::string& name, std::wstring& wide);

// The UTF-8 form of a name the system gave; false for one that is not
// valid UTF-16.
bool Utf8Name(const std::wstring& wide, std::string& name);

// The lenient forms that the questions about a name or a standard stream
// use: the UTF-16 form of UTF-8 text, empty when it is not UTF-8 (or is
// empty), and the UTF-8 form of zero-terminated UTF-16 text, empty when the
// system cannot convert it, an unpaired surrogate as U+FFFD.
std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const wchar_t* wide);

// A handle to the file or folder of that name that asks no access, for
// questions about the file only: a name that another program holds is
// still found. INVALID_HANDLE_VALUE when there is none (or no name).
HANDLE OpenForQuestions(const std::wstring& wide);

}  // namespace tessellog::platform
