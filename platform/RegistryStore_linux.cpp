// TRegistry over the SQLite store (RegistrySqlite.h): keys found and made by
// their names, values kept with their kind.

#include "platform/RegistrySqlite.h"
#include "platform/RegistryStore.h"

namespace platform {

namespace {

using TTransaction = TRegistryConnection::Transaction;

// The key's id and its path as stored; std::nullopt when it is missing.
std::optional<std::int64_t> FindKey(TRegistryConnection& AConnection, TRootKey ARoot,
                                    const std::vector<std::string>& ANames,
                                    std::string* AStoredPath) {
  // The walk starts at the root's id and goes down one name at a time. The stored path is built
  // from the spelling FindChild reports for each step.
  std::int64_t id = TRegistryConnection::RootId(ARoot);
  std::vector<std::string> stored;
  for (const auto& name : ANames) {
    std::string storedName;
    const auto child = AConnection.FindChild(id, name, &storedName);
    // The first missing name ends the walk; nothing is created here.
    if (!child) return std::nullopt;
    id = *child;
    stored.push_back(std::move(storedName));
  }
  // Callers that need only the id pass nullptr.
  if (AStoredPath) *AStoredPath = JoinKeyPath(stored);
  return id;
}

// Creates the missing keys on the way; returns the last one's id.
std::int64_t CreateKeys(TRegistryConnection& AConnection, TRootKey ARoot,
                        const std::vector<std::string>& ANames, std::string* AStoredPath) {
  // Empty ANames returns the root's id unchanged.
  std::int64_t id = TRegistryConnection::RootId(ARoot);
  std::vector<std::string> stored;
  for (const auto& name : ANames) {
    // Starts as the name as given, which is the spelling CreateChild is called with when no child
    // is found.
    std::string storedName = name;
    const auto child = AConnection.FindChild(id, name, &storedName);
    id = child ? *child : AConnection.CreateChild(id, name);
    stored.push_back(std::move(storedName));
  }
  if (AStoredPath) *AStoredPath = JoinKeyPath(stored);
  return id;
}

// The open key's id inside a transaction; throws when another process
// deleted it since it was opened.
std::int64_t CurrentKeyId(TRegistryConnection& AConnection, TRootKey ARoot,
                          const std::string& APath) {
  // Only the path text is kept between calls, so the id is looked up again each time. "" gives the
  // root's id.
  const auto names = SplitKeyPath(APath);
  const auto id = names ? FindKey(AConnection, ARoot, *names, nullptr) : std::nullopt;
  if (!id) throw ERegistryException("the registry key " + APath + " no longer exists");
  return *id;
}

// Rebuilds the bytes the accessor moves: text as its UTF-8 bytes, and an integer as its low 32
// bits in little-endian order.
TRegValue ValueOf(const TStoredValue& AStored) {
  TRegValue value;
  value.Kind = AStored.kind;
  switch (AStored.storage) {
    case SQLITE_TEXT:
      value.Data.assign(AStored.text.begin(), AStored.text.end());
      break;
    case SQLITE_INTEGER: {
      const auto v = static_cast<std::uint32_t>(AStored.integer);
      value.Data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
      break;
    }
    // Blobs, and any other storage class, are returned as their bytes.
    default:
      value.Data = AStored.bytes;
  }
  return value;
}

// Strings are kept as text and integers as numbers, so that the store stays
// readable with SQLite's own tools; bytes written as bytes stay a blob.
TStoredValue StoredOf(const TRegValue& AValue) {
  // The kind number is kept as given whatever the storage, so ValueOf returns the same kind that
  // was written.
  TStoredValue stored;
  stored.kind = AValue.Kind;
  if (!AValue.AsBytes && (AValue.Kind == kRegSz || AValue.Kind == kRegExpandSz)) {
    stored.storage = SQLITE_TEXT;
    stored.text.assign(AValue.Data.begin(), AValue.Data.end());
  } else if (!AValue.AsBytes && AValue.Kind == kRegDword && AValue.Data.size() == 4) {
    stored.storage = SQLITE_INTEGER;
    stored.integer = AValue.Data[0] | (AValue.Data[1] << 8) | (AValue.Data[2] << 16) |
                     (static_cast<std::uint32_t>(AValue.Data[3]) << 24);
  } else {
    stored.storage = SQLITE_BLOB;
    stored.bytes = AValue.Data;
  }
  return stored;
}

}  // namespace

// No store is opened here; Connection opens it on first use.
TRegistry::TRegistry(TRegAccess AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRootKey ARoot) {
  // Called only to validate the root; the id is discarded. It throws before CloseKey, so an
  // unknown root leaves the accessor unchanged.
  TRegistryConnection::RootId(ARoot);  // throws for a root the store does not hold
  CloseKey();
  FRootKey = ARoot;
}

// Opens the store lazily. A read with no store file returns nullptr without creating the file. A
// connection first opened for reading is prepared for writing when a write asks for it. A store
// without its schema returns nullptr and reads as an empty registry.
TRegistryConnection* TRegistry::Connection(bool AForWriting) {
  if (!FConnection) {
    const auto file = RegistryStorePath();
    // Reading a store that was never written reads as an empty registry and
    // must not leave a file behind.
    if (!AForWriting && !std::filesystem::exists(file)) return nullptr;
    FConnection = std::make_unique<TRegistryConnection>(file, AForWriting);
  } else if (AForWriting) {
    FConnection->PrepareForWriting();
  }
  return FConnection->HasSchema() ? FConnection.get() : nullptr;
}

std::optional<std::string> TRegistry::FindKeyPath(const std::vector<std::string>& ANames) {
  auto* connection = Connection(false);
  if (!connection) return std::nullopt;
  // The walk over every name runs within one read transaction.
  TTransaction t(*connection, false);
  std::string stored;
  if (!FindKey(*connection, FRootKey, ANames, &stored)) return std::nullopt;
  t.Commit();
  return stored;
}

std::string TRegistry::CreateKeyPath(const std::vector<std::string>& ANames) {
  auto* connection = Connection(true);
  TTransaction t(*connection, true);
  std::string stored;
  CreateKeys(*connection, FRootKey, ANames, &stored);
  t.Commit();
  return stored;
}

// Checked first so that deleting from a store that does not exist returns false without creating
// the file.
bool TRegistry::DeleteKeyPath(const std::vector<std::string>& ANames) {
  if (!Connection(false)) return false;
  auto* connection = Connection(true);
  TTransaction t(*connection, true);
  const auto id = FindKey(*connection, FRootKey, ANames, nullptr);
  if (!id) return false;
  connection->DeleteKeyId(*id);
  t.Commit();
  return true;
}

// With no store, the list is empty. Otherwise the open key must still exist, or CurrentKeyId
// throws.
std::vector<std::string> TRegistry::GetValueNames() {
  auto* connection = Connection(false);
  if (!connection) return {};
  TTransaction t(*connection, false);
  auto names = connection->ValueNames(CurrentKeyId(*connection, FRootKey, FCurrentPath));
  t.Commit();
  return names;
}

std::vector<std::string> TRegistry::GetKeyNames() {
  auto* connection = Connection(false);
  if (!connection) return {};
  TTransaction t(*connection, false);
  auto names = connection->ChildNames(CurrentKeyId(*connection, FRootKey, FCurrentPath));
  t.Commit();
  return names;
}

// nullopt both when there is no store and when the open key has no value of that name.
std::optional<TRegValue> TRegistry::ReadValue(const std::string& AName) {
  auto* connection = Connection(false);
  if (!connection) return std::nullopt;
  TTransaction t(*connection, false);
  auto stored = connection->ReadValue(CurrentKeyId(*connection, FRootKey, FCurrentPath), AName);
  t.Commit();
  if (!stored) return std::nullopt;
  return ValueOf(*stored);
}

void TRegistry::WriteValue(const std::string& AName, const TRegValue& AValue) {
  // Checked before Connection(true), so a read-only accessor never creates the store file.
  RequireWrite();
  auto* connection = Connection(true);
  TTransaction t(*connection, true);
  connection->WriteValue(CurrentKeyId(*connection, FRootKey, FCurrentPath), AName,
                         StoredOf(AValue));
  t.Commit();
}

// The write right is checked even when there is nothing to delete.
bool TRegistry::DeleteValue(const std::string& AName) {
  RequireWrite();
  if (!Connection(false)) return false;
  auto* connection = Connection(true);
  TTransaction t(*connection, true);
  const bool deleted =
      connection->DeleteValue(CurrentKeyId(*connection, FRootKey, FCurrentPath), AName);
  t.Commit();
  return deleted;
}

}  // namespace platform
