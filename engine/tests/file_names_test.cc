/*
 * Checks how file names are split and given a .txt extension, by running one table of names
 * through FolderPart and WithTxtExtension.
 */
#include <gtest/gtest.h>

#include "engine/file_names.h"

namespace tessellog {
namespace {

struct NameCase {
  const char* name;
  // Keeps its closing separator, or the colon in "d:", and is empty for a bare name such as
  // "trip".
  const char* folder;
  // Only the last dot after the last separator starts an extension: "trip.2024.bin" becomes
  // "trip.2024.txt", while the dot in "/data.old/trip" stays and ".txt" is appended.
  const char* with_txt;
};

TEST(FileNames, FolderPartAndTxtExtension) {
  const NameCase cases[] = {
      {"c:\\logs\\tour.bin", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"c:\\logs\\tour", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"c:\\logs.old\\tour", "c:\\logs.old\\", "c:\\logs.old\\tour.txt"},
      {"c:\\logs\\tour.2.bin", "c:\\logs\\", "c:\\logs\\tour.2.txt"},
      {"c:\\logs\\tour.", "c:\\logs\\", "c:\\logs\\tour.txt"},
      {"d:tour.bin", "d:", "d:tour.txt"},
      {"tour.bin", "", "tour.txt"},
      {"trip", "", "trip.txt"},
      {"trip.2024.bin", "", "trip.2024.txt"},
      // "/" separates folders as well.
      {"/home/ann/trip.bin", "/home/ann/", "/home/ann/trip.txt"},
      {"/data.old/trip", "/data.old/", "/data.old/trip.txt"},
      {"logs/", "logs/", "logs/.txt"},
      {"a\\b/c.d", "a\\b/", "a\\b/c.txt"},
      {"", "", ".txt"},
  };
  for (const NameCase& c : cases) {
    // The streamed name tells which row failed, since EXPECT_EQ lets the loop go on.
    EXPECT_EQ(FolderPart(c.name), c.folder) << c.name;
    EXPECT_EQ(WithTxtExtension(c.name), c.with_txt) << c.name;
  }
}

}  // namespace
}  // namespace tessellog
