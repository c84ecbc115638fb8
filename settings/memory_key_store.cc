// The in-memory key: what the registry does, without the registry.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/key_store.h"
#include "settings/stored_value.h"

namespace tessellog {
namespace {

// Holds one key's values in memory, shared by the store and the keys opened from it through a
// shared_ptr. A value set through one open key is therefore seen at once by the others and by
// later opens. Closing drops only that key's reference, so the values stay for the next open.
struct MemoryKey {
  bool exists = false;
  std::vector<std::pair<std::string, StoredValue>> values;  // in order of creation

  // The pointer leads into the vector, so it holds only until the next emplace_back.
  StoredValue* Find(std::string_view name) {
    for (auto& [stored_name, value] : values) {
      if (SameValueName(stored_name, name)) return &value;
    }
    return nullptr;
  }
};

class MemoryOpenKey final : public OpenKey {
 public:
  explicit MemoryOpenKey(std::shared_ptr<MemoryKey> key) : key_(std::move(key)) {}

  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    if (!key_) return kKeyInvalidHandle;
    StoredValue value{type, {}};
    // Taken before the lookup, so refused data leave the key unchanged.
    if (!TakeData(data, size, &value.data)) return kKeyInvalidParameter;
    // An overwritten value keeps its place and the name's first spelling.
    if (StoredValue* existing = key_->Find(name)) {
      *existing = std::move(value);
    } else {
      key_->values.emplace_back(name, std::move(value));
    }
    return kKeyOk;
  }

  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    if (!key_) return kKeyInvalidHandle;
    return ReportStoredValue(key_->Find(name), type, data, size);
  }

  long Close() override {
    // A null key_ marks the key closed; closing again does no harm.
    key_.reset();
    return kKeyOk;
  }

 private:
  std::shared_ptr<MemoryKey> key_;
};

class MemoryKeyStore final : public KeyStore {
 public:
  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    // Values already stored stay.
    key_->exists = true;
    *key = std::make_unique<MemoryOpenKey>(key_);
    return kKeyOk;
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    if (!key_->exists) return kKeyFileNotFound;
    *key = std::make_unique<MemoryOpenKey>(key_);
    return kKeyOk;
  }

 private:
  std::shared_ptr<MemoryKey> key_ = std::make_shared<MemoryKey>();
};

}  // namespace

std::unique_ptr<KeyStore> MakeMemoryKeyStore() {
  return std::make_unique<MemoryKeyStore>();
}

}  // namespace tessellog
