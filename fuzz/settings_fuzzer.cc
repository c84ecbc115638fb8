// The settings file over arbitrary text: loading it through the file
// backend never crashes and fails only with one of the store's messages;
// a save of whatever the window then shows writes a file that parses,
// holds all 28 values with their types, and reads back without a message to
// the same window state in a fresh window.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "fuzz/fuzz_support.h"
#include "settings/key_store.h"
#include "settings/reg_file.h"
#include "settings/settings_store.h"
#include "settings/stored_value.h"
#include "test_support/file_contents.h"
#include "test_support/window_stand_in.h"

namespace tessellog::fuzz {
namespace {

using testing::DefaultKeyValues;
using testing::DefaultWindow;
using testing::FakeSettingsView;
using testing::WindowState;

// The file backend's key with the text kept in memory: every value set
// replaces the whole text by the document's new text, as a save to the file
// does, without a file operation per value.
class TextOpenKey final : public OpenKey {
 public:
  TextOpenKey(RegDocument document, std::string* text)
      : document_(std::move(document)), text_(text) {}
  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    StoredValue value{type, {}};
    if (!TakeData(data, size, &value.data)) return kKeyInvalidParameter;
    if (!document_.Set(name, value)) return kKeyInvalidParameter;
    *text_ = document_.Text();
    return kKeyOk;
  }
  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    const auto value = document_.Find(name);
    return ReportStoredValue(value ? &*value : nullptr, type, data, size);
  }
  long Close() override { return kKeyOk; }

 private:
  RegDocument document_;
  std::string* text_;
};

class TextKeyStore final : public KeyStore {
 public:
  explicit TextKeyStore(std::string text) : text_(std::move(text)) {}
  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    *key = std::make_unique<TextOpenKey>(RegDocument::Parse(text_), &text_);
    return kKeyOk;
  }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override { return CreateKey(key); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

bool IsStoreMessage(const std::string& message) {
  for (const auto& value : DefaultKeyValues()) {
    const std::string quoted = "'" + value.name + "'";
    if (message == "Konnte Daten für " + quoted + " nicht holen" ||
        message == "Ungültiger Datentyp für " + quoted) {
      return true;
    }
  }
  return false;
}

std::string Describe(const WindowState& state) {
  std::string out = "top " + std::to_string(state.top) + " left " + std::to_string(state.left);
  for (const std::string& text : state.texts) out += " \"" + text + "\"";
  out += " checks ";
  for (bool checked : state.checks) out += checked ? '1' : '0';
  return out + " separator \"" + state.separator + "\" wide " + std::to_string(state.wide);
}

// The window state after loading the settings file `text` into a window in
// its initial state; `message` gets the load's error, if any.
WindowState LoadIntoFreshWindow(std::string_view text, std::string* message) {
  const std::string path = ProcessFolder() + "/tessellog.reg";
  testing::WriteFile(path, text);
  const auto store = MakeFileKeyStore(path);
  FakeSettingsView view(DefaultWindow());
  message->clear();
  try {
    LoadSettings(*store, view);
  } catch (const Error& e) {
    *message = e.what();
  }
  return view.state;
}

std::string SaveOver(const std::string& text, const WindowState& state) {
  TextKeyStore store(text);
  FakeSettingsView view(state);
  SaveSettings(store, view);  // an Error here escapes and stops the fuzzer
  return store.text();
}

}  // namespace
}  // namespace tessellog::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellog;
  using namespace tessellog::fuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string message;
  const WindowState loaded = LoadIntoFreshWindow(input, &message);
  FUZZ_CHECK(message.empty() || IsStoreMessage(message), message);

  const std::string saved = SaveOver(input, loaded);
  const RegDocument reread = RegDocument::Parse(saved);
  for (const auto& value : testing::DefaultKeyValues()) {
    const auto found = reread.Find(value.name);
    FUZZ_CHECK(found && found->type == value.type, value.name + " in\n" + saved);
  }

  const WindowState reloaded = LoadIntoFreshWindow(saved, &message);
  FUZZ_CHECK(message.empty(), message + " in\n" + saved);
  FUZZ_CHECK(reloaded == loaded, "loaded " + Describe(loaded) + "\nreloaded " + Describe(reloaded) +
                                     "\nfrom\n" + saved);
  return 0;
}
