/*
 * Writes and reads whole files in binary mode, so that line ends and zero bytes arrive unchanged,
 * and joins byte strings into one.
 */
#include "test_support/file_contents.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessellog::testing {

void WriteFile(const std::string& path, std::string_view bytes) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path, for which there is nothing to create.
  if (!folder.empty()) std::filesystem::create_directories(folder);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check after it also catches bytes that fail only at that
  // point.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::error_code error;
  // An empty file gives an empty string instead, so the two cases stay distinct.
  if (!std::filesystem::is_regular_file(path, error)) return "<none>";
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace tessellog::testing
