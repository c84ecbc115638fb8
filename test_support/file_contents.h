// Whole files as byte strings, for fixtures and for what a test looks at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessellog::testing {

using Bytes = std::vector<std::uint8_t>;

// Creates or replaces the file, and any missing folder of its path; throws
// when the bytes cannot be written.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const Bytes& bytes);

// The file's bytes; "<none>" when there is no regular file by that name.
std::string ReadFile(const std::string& path);

Bytes Concat(const std::vector<Bytes>& parts);

}  // namespace tessellog::testing
