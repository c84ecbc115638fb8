// --saved: the conversion settings that the window shows once it has started.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "engine/convert_settings.h"
#include "settings/key_store.h"

namespace tessellog::cli {

struct SavedSettings {
  std::optional<ConvertSettings> settings;  // without the two file names
  std::string error;                        // German, when there are none
};

// Starts the window as a user does to look at the settings: without a log as
// argument, so the state is the one the user last saw. The form's defaults,
// the start fields at `now`, every stored value applied in the store's order
// with the window's handlers running as values change (the enabling rules
// make three boxes follow their column boxes), the separator default; then
// the settings a run takes from that window.
//
// Unlike the window, which opens with its defaults, an absent key, one that
// the window cannot open (unreadable, or readable but not writable) and a
// stored value that cannot be loaded are errors, naming the cause: a batch
// must not run on settings the user never chose. `store_name` names the key
// in them.
SavedSettings LoadSavedSettings(KeyStore& store, const std::string& store_name,
                                const StartTime& now);

}  // namespace tessellog::cli
