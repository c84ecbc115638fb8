// Saving and loading the 28 stored settings of the main window.
#pragma once

#include "settings/key_store.h"
#include "settings/settings_view.h"

namespace tessellog {

// Writes all 28 values from the view, in table order. Throws tessellog::Error
// "Konnte Daten für '<name>' nicht setzen" naming the first value that could
// not be written (TopPos when the key cannot be opened or created).
void SaveSettings(KeyStore& store, SettingsView& view);

// When the key exists, reads the 28 values in table order and applies each
// through the view as soon as it is read. Throws tessellog::Error with
// "Konnte Daten für '<name>' nicht holen" or "Ungültiger Datentyp für '<name>'";
// values before the failing one stay applied. An absent or unreadable key
// loads nothing and reports nothing.
void LoadSettings(KeyStore& store, SettingsView& view);

}  // namespace tessellog
