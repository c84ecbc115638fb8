// The settings key of a machine-wide program for a user who may not write
// it: the machine's key, or the user's own copy of it.
#include <memory>
#include <utility>

#include "settings/key_store.h"

namespace tessellog {
namespace {

class MachineOrUserKeyStore final : public KeyStore {
 public:
  MachineOrUserKeyStore(std::unique_ptr<KeyStore> machine, std::unique_ptr<KeyStore> user)
      : machine_(std::move(machine)), user_(std::move(user)) {}

  // The user's copy where there is one: it holds what this user saved last,
  // newer than the machine's key.
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    if (user_->OpenExistingKey(key) == kKeyOk) return kKeyOk;
    key->reset();
    return machine_->OpenExistingKey(key);
  }

  // Saved where the next start loads from: into the user's copy once there
  // is one, else into the machine's key, and into a new copy of the user's
  // when the machine's key refuses this user.
  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    if (user_->OpenExistingKey(key) == kKeyOk) {
      key->reset();
      return user_->CreateKey(key);
    }
    key->reset();
    const long machine = machine_->CreateKey(key);
    if (machine != kKeyAccessDenied) return machine;
    key->reset();
    return user_->CreateKey(key);
  }

 private:
  std::unique_ptr<KeyStore> machine_;
  std::unique_ptr<KeyStore> user_;
};

}  // namespace

std::unique_ptr<KeyStore> MakeMachineOrUserKeyStore(std::unique_ptr<KeyStore> machine,
                                                    std::unique_ptr<KeyStore> user) {
  return std::make_unique<MachineOrUserKeyStore>(std::move(machine), std::move(user));
}

}  // namespace tessellog
