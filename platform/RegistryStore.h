#pragma once
// The per-user registry: keys holding typed values below two roots
// (HKEY_CURRENT_USER, HKEY_CLASSES_ROOT). TRegistry is the accessor, shaped
// like the Windows toolkits' registry class: set a root, open a key, read and
// write its values. On Windows it is the system's registry; elsewhere the
// store is one SQLite database per user (RegistrySqlite.h), which keeps the
// registry's rules.
//
// Registry rules: key paths and value names compare without regard to case;
// a key exists with or without values, and creating one creates its missing
// parents; every write is atomic, so the launcher and the main program can
// use the registry at the same time and a crash never leaves a half-written
// value.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The predefined roots, numbered as the Windows registry numbers them (whose
// own names for them are macros of <windows.h>).
enum TRootKey : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
};

// The value kinds as the registry numbers them (REG_SZ, ...); other numbers
// may occur.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// A value's kind as the accessor sees it; rdUnknown for other kinds (and for
// an absent value).
enum TRegDataType : std::uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Rights asked for when opening keys. Read-only accessors never create
// anything, not even the store file.
enum TRegAccess : std::uint8_t { raRead, raWrite, raFull };

// Any failure of the store: a value of the wrong kind, a write through a
// read-only accessor, a store that cannot be opened or is damaged.
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"; "" for another number.
std::string RootKeyName(TRootKey ARoot);
// "REG_SZ", "REG_DWORD", ...; "REG_0x<hex>" for a number without a name.
std::string RegTypeName(std::uint32_t AType);

// Names compare in this form: each character upper-cased by its simple
// mapping (so "ž" and "Ž", "ς" and "Σ" are the same), as the Windows
// registry compares names; malformed UTF-8 stays as it is, byte for byte.
std::string FoldRegistryName(const std::string& AName);
// Whether two key or value names are the same name to the registry.
bool SameRegistryName(const std::string& AOne, const std::string& AOther);

// The names of a key path ("a\b", one trailing "\" allowed, as the Windows
// registry allows it); nullopt when a name is empty ("a\\b").
std::optional<std::vector<std::string>> SplitKeyPath(const std::string& APath);
std::string JoinKeyPath(const std::vector<std::string>& ANames);

// A value as the accessor moves it: strings as UTF-8 bytes, integers as four
// bytes little-endian, other kinds as their bytes. AsBytes: written as bytes
// by WriteRawData/WriteBinaryData, whatever the kind says.
struct TRegValue {
  std::uint32_t Kind = kRegNone;
  std::vector<std::uint8_t> Data;
  bool AsBytes = false;
};

class TRegistryConnection;  // the open store, private to the implementation

// One accessor: a root, at most one open key (its path kept as text, so that
// another process may change the registry between two calls), and the store
// connection, opened on first use and closed with the accessor.
class TRegistry {
 public:
  explicit TRegistry(TRegAccess AAccess = raFull);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const { return FRootKey; }
  void SetRootKey(TRootKey ARoot);  // closes the open key; throws for an unknown root
  TRegAccess Access() const { return FAccess; }

  // The open key's path below the root, spelled as stored ("" = the root
  // itself).
  const std::string& CurrentPath() const { return FCurrentPath; }
  bool HasCurrentKey() const { return FHasCurrentKey; }

  // Paths use "\" between names. A path beginning with "\" starts at the root,
  // any other path below the open key (at the root when none is open).
  // OpenKey: false when the key is missing (and not created) or the path is
  // malformed; throws when the store fails.
  bool OpenKey(const std::string& AKey, bool ACanCreate);
  bool OpenKeyReadOnly(const std::string& AKey) { return OpenKey(AKey, false); }
  void CloseKey();
  bool KeyExists(const std::string& AKey);
  bool CreateKey(const std::string& AKey);
  // Deletes the key with all its subkeys and values; false when it is missing.
  bool DeleteKey(const std::string& AKey);

  // Operations on the values of the open key (the root when none is open).
  bool ValueExists(const std::string& AName);
  TRegDataType GetDataType(const std::string& AName);  // rdUnknown when absent
  // The raw kind number; false when the value is absent.
  bool GetDataKind(const std::string& AName, std::uint32_t& AKind);
  std::vector<std::string> GetValueNames();  // in the order of creation
  std::vector<std::string> GetKeyNames();    // subkeys, ordered by name
  bool HasSubKeys();

  // Reads throw when the value is absent or of another kind.
  std::string ReadString(const std::string& AName);    // REG_SZ or REG_EXPAND_SZ, cut at a zero
  std::int32_t ReadInteger(const std::string& AName);  // REG_DWORD
  bool ReadBool(const std::string& AName) { return ReadInteger(AName) != 0; }
  // REG_BINARY and kinds without a name of their own.
  std::vector<std::uint8_t> ReadBinaryData(const std::string& AName);
  // The stored bytes of any kind (strings as UTF-8, integers as 4 bytes LE).
  std::vector<std::uint8_t> ReadRawData(const std::string& AName);

  // Writes replace a value of any kind and keep its place in the order.
  void WriteString(const std::string& AName, const std::string& AValue);
  void WriteExpandString(const std::string& AName, const std::string& AValue);
  void WriteInteger(const std::string& AName, std::int32_t AValue);
  void WriteBool(const std::string& AName, bool AValue) { WriteInteger(AName, AValue ? 1 : 0); }
  void WriteBinaryData(const std::string& AName, const std::vector<std::uint8_t>& AData);
  void WriteRawData(const std::string& AName, std::uint32_t AKind,
                    const std::vector<std::uint8_t>& AData);
  bool DeleteValue(const std::string& AName);  // false when absent

 private:
  // The store's side, one per system (RegistryStore_linux.cpp, _win.cpp).
  TRegistryConnection* Connection(bool AForWriting);  // nullptr: no store to read
  // The key below the root, spelled as stored; nullopt when it is missing.
  std::optional<std::string> FindKeyPath(const std::vector<std::string>& ANames);
  // Makes the missing keys on the way; the key's path as stored.
  std::string CreateKeyPath(const std::vector<std::string>& ANames);
  // The key with its subkeys and values; false when it is missing.
  bool DeleteKeyPath(const std::vector<std::string>& ANames);
  std::optional<TRegValue> ReadValue(const std::string& AName);
  void WriteValue(const std::string& AName, const TRegValue& AValue);
  // The rules of every system (RegistryStore.cpp).
  std::string Resolve(const std::string& AKey) const;
  void RequireWrite() const;
  TRegValue RequireValue(const std::string& AName);

  TRegAccess FAccess;
  TRootKey FRootKey = TRootKey::CurrentUser;
  std::string FCurrentPath;
  bool FHasCurrentKey = false;
  std::unique_ptr<TRegistryConnection> FConnection;
};

}  // namespace platform
