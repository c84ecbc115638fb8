// A thin key/value layer shaped like the five registry calls the settings
// store needs, so that the store runs over the Windows registry, a text file
// or memory alike. Results are registry-style: 0 for success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tessellog {

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_DWORD = 4;

// Registry-style result codes used by the non-Windows backends.
inline constexpr long kKeyOk = 0;
inline constexpr long kKeyFileNotFound = 2;       // key or value absent
inline constexpr long kKeyAccessDenied = 5;       // cannot open / write
inline constexpr long kKeyInvalidHandle = 6;      // key already closed
inline constexpr long kKeyMoreData = 234;         // buffer too small
inline constexpr long kKeyWriteFault = 29;        // write failed
inline constexpr long kKeyInvalidParameter = 87;  // name or data not storable

// One opened key. Closing happens in the destructor as well, so a key is
// released on every path.
class OpenKey {
 public:
  virtual ~OpenKey() = default;
  // Writes one value (RegSetValueExA).
  virtual long SetValue(const std::string& name, std::uint32_t type, const void* data,
                        std::uint32_t size) = 0;
  // Reads one value (RegQueryValueExA). With data == nullptr only *type and
  // *size are reported. Otherwise *size is the buffer's size on entry and the
  // data's length on return; a buffer too small fails with kKeyMoreData.
  virtual long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                          std::uint32_t* size) = 0;
  // RegCloseKey. Idempotent. Non-zero when what the key wrote could not be
  // made to last (file backend); the registry's own close always succeeds.
  virtual long Close() = 0;
};

// Why a store refused to open its key (kKeyAccessDenied), as far as the
// store can tell.
enum class KeyRefusal {
  kUnknown,         // the store cannot tell (the registry says only "denied")
  kUnreadable,      // this user may not read the file
  kNotAFile,        // a folder, pipe or device in the file's place
  kTooLarge,        // far larger than any settings file
  kReadOnlyFile,    // readable, but this user may not write the file
  kReadOnlyFolder,  // readable, but this user may not replace it in its folder
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // Opens the key, creating it and any missing parent (RegCreateKeyExA).
  virtual long CreateKey(std::unique_ptr<OpenKey>* key) = 0;
  // Opens an existing key (RegOpenKeyExA); non-zero when absent or refused.
  // The key is opened for full access, as the registry backend does; the file
  // backend still refuses writes through it (kKeyAccessDenied), since only
  // CreateKey takes the save lock.
  virtual long OpenExistingKey(std::unique_ptr<OpenKey>* key) = 0;
  // Why the last CreateKey or OpenExistingKey was refused; kUnknown when it
  // was not, or when the store cannot tell.
  virtual KeyRefusal Refusal() const { return KeyRefusal::kUnknown; }
};

// Where the settings live below the registry root (and in the file
// backend's export text).
inline constexpr char kSettingsKeyPath[] = "Software\\Brindlework\\Tessellog";
// The user's own copy of that key below HKEY_CURRENT_USER: the key's place
// in the user's virtual store of HKEY_LOCAL_MACHINE.
inline constexpr char kUserSettingsKeyPath[] =
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Brindlework\\Tessellog";

// The platform's store. On Windows the registry key HKEY_LOCAL_MACHINE
// "Software\Brindlework\Tessellog", or, for a user without the right to
// write it, that user's virtual store of it (kUserSettingsKeyPath below
// HKEY_CURRENT_USER, where Windows redirected the saves of earlier copies
// of the program), see MakeMachineOrUserKeyStore; elsewhere the per-user file
// $XDG_CONFIG_HOME/brindlework/tessellog.reg, where an unset, empty or
// relative XDG_CONFIG_HOME stands for $HOME/.config, and an unset HOME for
// the account's home folder.
std::unique_ptr<KeyStore> MakeDefaultKeyStore();
// Where MakeDefaultKeyStore() keeps the key, as a user would look for it:
// the file's path, or the registry key's full name; empty when no home
// folder can be found.
std::string DefaultKeyStoreName();
// The registry backend on any key (Windows only): the key `path` below the
// root. Tests choose a scratch key of their own with it.
enum class RegistryRoot { kLocalMachine, kCurrentUser };
std::unique_ptr<KeyStore> MakeRegistryKeyStore(RegistryRoot root, const std::string& path);
// The file backend on a given file name (every platform but Windows).
//
// The file holds the key in registry export text (see reg_file.h). Every
// successful SetValue replaces the whole file atomically (temporary file in
// the same folder, renamed over it), so a process ending at any moment
// leaves the file as it was before or after that value; closing the key
// makes the last file and its name durable, once per save, and reports
// kKeyWriteFault when they could not reach the disk. A key from CreateKey
// holds an exclusive lock on "<path>.lock" until it is closed, so saves of
// two running copies never interleave; CreateKey waits a second or two for
// it, then fails. Loading takes no lock. An absent file, or one without the
// key's section, is an absent key. A file that this user cannot read, or
// may not replace (the file or its folder not writable), or that is larger
// than any real settings file, is a key that cannot be opened; Refusal()
// tells which.
std::unique_ptr<KeyStore> MakeFileKeyStore(const std::string& path);
// The machine's key, or the user's copy of it: loading opens the user's
// copy when it exists, else the machine's key; a save goes into the user's
// copy when it exists, else into the machine's key, and into a new user's
// copy when creating the machine's key is refused (kKeyAccessDenied). Any
// other failure is the save's failure.
std::unique_ptr<KeyStore> MakeMachineOrUserKeyStore(std::unique_ptr<KeyStore> machine,
                                                    std::unique_ptr<KeyStore> user);
// An in-memory key, initially absent; for tests.
std::unique_ptr<KeyStore> MakeMemoryKeyStore();

}  // namespace tessellog
