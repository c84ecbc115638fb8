/*
 * Fits the platform layer's clock and module loading to the converter's own types and messages.
 * ModuleFunction returns at the first folder that yields the function and otherwise gathers the
 * reasons into one problem text.
 */
#include "cli/system.h"

namespace tessellog::cli::system {

StartTime LocalNow() {
  const platform::LocalTime now = platform::LocalNow();
  return {now.month, now.day, now.hour, now.minute, now.second};
}

ModuleEntry ModuleFunction(const std::string& module, const std::string& function,
                           std::string& problem) {
  if (!platform::LoadsModules()) {
    problem = module + " gibt es in dieser Ausgabe von tessellog-convert nicht";
    return nullptr;
  }
  const std::optional<std::string> own_folder = platform::ProgramFolder();
  if (!own_folder) {
    problem = "der Ordner von tessellog-convert ist nicht zu finden";
    return nullptr;
  }
  const std::string& folder = *own_folder;
  const std::string file = module + platform::ModuleEnding();
  // The installed module's folder is given from the converter's, unless the
  // installation named it whole.
  std::string installed = TESSELLOG_MODULE_DIR_FROM_PROGRAM "/" + file;
  // A relative folder such as ../lib is appended to the program's folder, which is joined without
  // a slash here and below and so must end in one.
  if (installed.front() != '/') installed = folder + installed;
  std::string reasons;
  for (const std::string& path : {folder + file, installed}) {
    ModuleEntry entry = nullptr;
    std::string why;
    switch (platform::LoadModuleFunction(path, function, entry, why)) {
      case platform::ModuleLoad::kLoaded:
        return entry;
      case platform::ModuleLoad::kAbsent:
        // Adds no reason, since the final message already names both folders searched.
        break;
      case platform::ModuleLoad::kUnloadable:
        // A module that fails to load does not end the search; the second folder is still tried.
        reasons += "; " + why;
        break;
      case platform::ModuleLoad::kNoFunction:
        reasons += "; " + path + " hat keine Funktion " + function;
        break;
    }
  }
  problem = file + " ist nicht zu laden (gesucht in " + folder + " und " +
            installed.substr(0, installed.rfind('/')) + ")" + reasons;
  return nullptr;
}

}  // namespace tessellog::cli::system
