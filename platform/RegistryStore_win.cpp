// TRegistry over the system's own registry (advapi32): what reg.exe and
// regedit see is what the programs read and write.

#include "platform/RegistryStore.h"
#include "platform/Win32_win.h"

#include <algorithm>

namespace platform {

// The system keeps no connection: each call opens the keys it needs.
class TRegistryConnection {};

namespace {

// Any root other than ClassesRoot maps to HKEY_CURRENT_USER; SetRootKey refuses other numbers.
HKEY RootHandle(TRootKey ARoot) {
  return ARoot == TRootKey::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

[[noreturn]] void Fail(const std::string& AWhat, LSTATUS ACode) {
  throw ERegistryException(AWhat + ": " + SystemErrorText(static_cast<DWORD>(ACode)));
}

// Owns one HKEY and closes it when destroyed. It cannot be copied, so a handle is never closed
// twice. Out gives the API the address to fill.
class TKey {
 public:
  TKey() = default;
  ~TKey() {
    if (FKey) ::RegCloseKey(FKey);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  HKEY Get() const { return FKey; }
  HKEY* Out() { return &FKey; }

 private:
  HKEY FKey = nullptr;
};

// Opens APath below the root; false when it is missing, throws on another
// failure.
bool OpenPath(TRootKey ARoot, const std::string& APath, REGSAM ARights, TKey& AKey) {
  // An empty path opens the root itself, which is how the root serves as the open key.
  const LSTATUS status =
      ::RegOpenKeyExW(RootHandle(ARoot), WideFromUtf8(APath).c_str(), 0, ARights, AKey.Out());
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) Fail("cannot open the registry key " + APath, status);
  return true;
}

// The names of a key's subkeys or values, in the registry's order.
std::vector<std::string> Names(HKEY AKey, bool AValues) {
  DWORD subKeys = 0, longestKey = 0, values = 0, longestValue = 0;
  const LSTATUS info =
      ::RegQueryInfoKeyW(AKey, nullptr, nullptr, nullptr, &subKeys, &longestKey, nullptr, &values,
                         &longestValue, nullptr, nullptr, nullptr);
  if (info != ERROR_SUCCESS) Fail("cannot list a registry key", info);
  std::vector<std::string> names;
  // The registry reports the longest name in characters without its terminating zero, hence the
  // extra character.
  std::wstring name((AValues ? longestValue : longestKey) + 1, L'\0');
  for (DWORD i = 0;; ++i) {
    auto length = static_cast<DWORD>(name.size());
    const LSTATUS status =
        AValues
            ? ::RegEnumValueW(AKey, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
            : ::RegEnumKeyExW(AKey, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // The buffer is doubled and the same index is retried. The unsigned decrement wraps, and the
    // loop's increment brings it back.
    if (status == ERROR_MORE_DATA) {  // grown since the count was taken
      name.resize(name.size() * 2);
      --i;
      continue;
    }
    if (status != ERROR_SUCCESS) Fail("cannot list a registry key", status);
    // The length is the number of characters written, so the conversion takes exactly the name.
    names.push_back(Utf8FromWide(std::wstring_view(name.data(), length)));
  }
  return names;
}

// The path as the registry spells its names: each name looked up among its
// parent's subkeys.
std::string StoredPath(TRootKey ARoot, const std::vector<std::string>& ANames) {
  // Each level is opened by the spelling found so far, and its subkeys are listed to find a
  // case-insensitive match. Example: {"software"} gives "Software". A name with no match, or a
  // parent that cannot be opened, keeps its given spelling.
  std::vector<std::string> stored;
  for (const auto& name : ANames) {
    TKey parent;
    std::string spelled = name;
    if (OpenPath(ARoot, JoinKeyPath(stored), KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, parent)) {
      for (const auto& child : Names(parent.Get(), false))
        if (SameRegistryName(child, name)) spelled = child;
    }
    stored.push_back(spelled);
  }
  return JoinKeyPath(stored);
}

// UTF-16 text of a string value, up to its first zero, as UTF-8 bytes.
std::vector<std::uint8_t> TextBytes(const std::vector<std::uint8_t>& AData) {
  // Whole UTF-16 units only; an odd trailing byte is dropped.
  std::wstring text(AData.size() / 2, L'\0');
  std::copy(AData.begin(), AData.begin() + static_cast<std::ptrdiff_t>(text.size() * 2),
            reinterpret_cast<std::uint8_t*>(text.data()));
  // find gives npos when there is no zero, and min then keeps the whole text. Example: the bytes
  // 'a' 0 'b' 0 0 0 give L"ab".
  text.resize(std::min(text.size(), text.find(L'\0')));
  const std::string utf8 = Utf8FromWide(text);
  return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
}

}  // namespace

TRegistry::TRegistry(TRegAccess AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry() = default;

// Every Windows operation opens its own keys, so there is never a connection to return.
TRegistryConnection* TRegistry::Connection(bool) { return nullptr; }

void TRegistry::SetRootKey(TRootKey ARoot) {
  if (ARoot != TRootKey::ClassesRoot && ARoot != TRootKey::CurrentUser)
    throw ERegistryException("unknown registry root");
  CloseKey();
  FRootKey = ARoot;
}

std::optional<std::string> TRegistry::FindKeyPath(const std::vector<std::string>& ANames) {
  TKey key;
  // Opening the key is only an existence check; the spelling comes from StoredPath.
  if (!OpenPath(FRootKey, JoinKeyPath(ANames), KEY_READ, key)) return std::nullopt;
  return StoredPath(FRootKey, ANames);
}

std::string TRegistry::CreateKeyPath(const std::vector<std::string>& ANames) {
  TKey key;
  const std::string path = JoinKeyPath(ANames);
  // RegCreateKeyExW makes every missing parent and opens the key if it already exists. The
  // returned handle is not needed and is closed by TKey.
  const LSTATUS status =
      ::RegCreateKeyExW(RootHandle(FRootKey), WideFromUtf8(path).c_str(), 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, key.Out(), nullptr);
  if (status != ERROR_SUCCESS) Fail("cannot create the registry key " + path, status);
  return StoredPath(FRootKey, ANames);
}

bool TRegistry::DeleteKeyPath(const std::vector<std::string>& ANames) {
  const std::string path = JoinKeyPath(ANames);
  const std::wstring wide = WideFromUtf8(path);
  const LSTATUS status = ::RegDeleteTreeW(RootHandle(FRootKey), wide.c_str());
  // Only a missing key gives false; other failures throw.
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) Fail("cannot delete the registry key " + path, status);
  // RegDeleteTreeW empties the key; the key itself goes here.
  const LSTATUS deleted = ::RegDeleteKeyW(RootHandle(FRootKey), wide.c_str());
  // A key already gone after RegDeleteTreeW is not an error.
  if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
    Fail("cannot delete the registry key " + path, deleted);
  return true;
}

namespace {

// The open key; throws when another program deleted it since it was opened.
void OpenCurrent(TRootKey ARoot, const std::string& APath, REGSAM ARights, TKey& AKey) {
  if (!OpenPath(ARoot, APath, ARights, AKey))
    throw ERegistryException("the registry key " + APath + " no longer exists");
}

}  // namespace

std::vector<std::string> TRegistry::GetValueNames() {
  TKey key;
  // Asks only for the rights the listing needs, which also lets a read-only accessor list.
  OpenCurrent(FRootKey, FCurrentPath, KEY_QUERY_VALUE, key);
  return Names(key.Get(), true);
}

std::vector<std::string> TRegistry::GetKeyNames() {
  TKey key;
  OpenCurrent(FRootKey, FCurrentPath, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key);
  return Names(key.Get(), false);
}

std::optional<TRegValue> TRegistry::ReadValue(const std::string& AName) {
  TKey key;
  OpenCurrent(FRootKey, FCurrentPath, KEY_QUERY_VALUE, key);
  const std::wstring name = WideFromUtf8(AName);
  TRegValue value;
  for (;;) {
    // The first pass has an empty buffer and passes nullptr, so the call only reports the size.
    // The data is then fetched with a buffer of that size.
    DWORD kind = 0, size = static_cast<DWORD>(value.Data.size());
    const LSTATUS status =
        ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, &kind,
                           value.Data.empty() ? nullptr : value.Data.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    // A success that reports more bytes than the buffer holds is the size-only first pass, so the
    // buffer is grown and the query repeated.
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && value.Data.size() < size)) {
      value.Data.resize(size);  // a value that grew since the size was asked is asked again
      continue;
    }
    if (status != ERROR_SUCCESS) Fail("cannot read the registry value \"" + AName + "\"", status);
    // Trims the buffer to the bytes actually returned.
    value.Data.resize(size);
    value.Kind = kind;
    break;
  }
  // Strings leave as UTF-8 cut at their first zero, the same form the SQLite store returns.
  if (value.Kind == kRegSz || value.Kind == kRegExpandSz) value.Data = TextBytes(value.Data);
  return value;
}

void TRegistry::WriteValue(const std::string& AName, const TRegValue& AValue) {
  RequireWrite();
  TKey key;
  OpenCurrent(FRootKey, FCurrentPath, KEY_SET_VALUE, key);
  std::vector<std::uint8_t> data = AValue.Data;
  // With AsBytes set, string kinds are written exactly as given, with no conversion and no added
  // zero.
  if (!AValue.AsBytes && (AValue.Kind == kRegSz || AValue.Kind == kRegExpandSz)) {
    // The registry's strings are UTF-16 with their terminating zero.
    const std::wstring text =
        WideFromUtf8(std::string(AValue.Data.begin(), AValue.Data.end())) + L'\0';
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // wchar_t is two bytes on Windows, so this is the UTF-16 byte length including the zero.
    data.assign(bytes, bytes + text.size() * sizeof(wchar_t));
  }
  const LSTATUS status =
      ::RegSetValueExW(key.Get(), WideFromUtf8(AName).c_str(), 0, AValue.Kind,
                       data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) Fail("cannot write the registry value \"" + AName + "\"", status);
}

bool TRegistry::DeleteValue(const std::string& AName) {
  RequireWrite();
  TKey key;
  OpenCurrent(FRootKey, FCurrentPath, KEY_SET_VALUE, key);
  const LSTATUS status = ::RegDeleteValueW(key.Get(), WideFromUtf8(AName).c_str());
  // Only an absent value gives false; other failures throw.
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) Fail("cannot delete the registry value \"" + AName + "\"", status);
  return true;
}

}  // namespace platform
