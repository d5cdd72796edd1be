// The registry's rules that hold on every system: names and paths, the open
// key, and the typed reads and writes over the store's raw values.

#include "platform/RegistryStore.h"

#include <cstdio>

#include "platform/Unicode.h"

namespace platform {

namespace {

// Maps a stored kind number to the accessor's view. Only REG_SZ, REG_EXPAND_SZ, REG_DWORD and
// REG_BINARY get their own entry; REG_NONE, REG_MULTI_SZ, REG_QWORD and any other number give
// rdUnknown, which ReadBinaryData then accepts as bytes.
TRegDataType DataTypeOf(std::uint32_t AKind) {
  switch (AKind) {
    case kRegSz:
      return rdString;
    case kRegExpandSz:
      return rdExpandString;
    case kRegDword:
      return rdInteger;
    case kRegBinary:
      return rdBinary;
    default:
      return rdUnknown;
  }
}

// Marked noreturn so the typed reads can use it as the end of a kind check with no return after
// it.
[[noreturn]] void WrongKind(const std::string& AName) {
  throw ERegistryException("invalid data type for \"" + AName + "\"");
}

// AsBytes is false, so each system's WriteValue converts the text for its store. On SQLite it is
// kept as text; on Windows it becomes UTF-16 with a terminating zero.
TRegValue TextValue(std::uint32_t AKind, const std::string& AText) {
  return {AKind, std::vector<std::uint8_t>(AText.begin(), AText.end()), false};
}

}  // namespace

// A TRootKey holding another number falls out of the switch and gives "".
std::string RootKeyName(TRootKey ARoot) {
  switch (ARoot) {
    case TRootKey::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case TRootKey::CurrentUser:
      return "HKEY_CURRENT_USER";
  }
  return "";
}

std::string RegTypeName(std::uint32_t AType) {
  switch (AType) {
    case kRegNone:
      return "REG_NONE";
    case kRegSz:
      return "REG_SZ";
    case kRegExpandSz:
      return "REG_EXPAND_SZ";
    case kRegBinary:
      return "REG_BINARY";
    case kRegDword:
      return "REG_DWORD";
    case kRegMultiSz:
      return "REG_MULTI_SZ";
    case kRegQword:
      return "REG_QWORD";
  }
  // 24 bytes hold "REG_0x" plus up to eight hex digits and the terminating zero. For example, kind
  // 5 gives "REG_0x5".
  char buf[24];
  std::snprintf(buf, sizeof buf, "REG_0x%X", AType);
  return buf;
}

std::string FoldRegistryName(const std::string& AName) {
  std::string folded;
  folded.reserve(AName.size());
  for (std::size_t at = 0; at < AName.size();) {
    char32_t code = 0;
    // A zero length means the bytes at this position do not decode. That single byte is copied
    // unchanged and the scan moves on by one, so malformed input still folds without failing.
    const std::size_t length = DecodeUtf8At(AName, at, code);
    if (length == 0) {
      folded.push_back(AName[at++]);
      continue;
    }
    AppendUtf8(folded, SimpleUpperCase(code));
    at += length;
  }
  return folded;
}

// Both names are folded in full on each call, so a comparison costs two copies.
bool SameRegistryName(const std::string& AOne, const std::string& AOther) {
  return FoldRegistryName(AOne) == FoldRegistryName(AOther);
}

std::optional<std::vector<std::string>> SplitKeyPath(const std::string& APath) {
  std::vector<std::string> names;
  // An empty path is the root itself: a vector with no names, not nullopt.
  if (APath.empty()) return names;
  std::string path = APath;
  // Only one trailing separator is dropped. "a\" gives {"a"}, but "a\\" still ends in an empty
  // name and gives nullopt, and "\" alone becomes "" and gives nullopt too.
  if (path.back() == '\\') path.pop_back();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    std::string name =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Any empty name rejects the whole path, whether it comes from a doubled, leading or trailing
    // separator.
    if (name.empty()) return std::nullopt;
    names.push_back(std::move(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

std::string JoinKeyPath(const std::vector<std::string>& ANames) {
  std::string path;
  for (const auto& name : ANames) {
    if (!path.empty()) path += '\\';
    path += name;
  }
  return path;
}

// Trace with the open key "Software\App": "Sub" gives "Software\App\Sub", "" gives "Software\App",
// and "\Other" gives "Other". With no key open, or the root open, AKey is returned as given.
std::string TRegistry::Resolve(const std::string& AKey) const {
  if (!AKey.empty() && AKey.front() == '\\') return AKey.substr(1);
  if (FHasCurrentKey && !FCurrentPath.empty()) {
    return AKey.empty() ? FCurrentPath : FCurrentPath + '\\' + AKey;
  }
  return AKey;
}

void TRegistry::RequireWrite() const {
  // Only raRead is refused; raWrite and raFull both pass.
  if (FAccess == raRead) throw ERegistryException("the registry key is open for reading only");
}

// On any false return or exception, the open key is left as it was. On success, the open path
// becomes the spelling the store reports, not the caller's.
bool TRegistry::OpenKey(const std::string& AKey, bool ACanCreate) {
  const auto names = SplitKeyPath(Resolve(AKey));
  if (!names) return false;
  std::optional<std::string> stored;
  if (ACanCreate) {
    // Checked only when creating, so a read-only accessor can still open keys that exist.
    RequireWrite();
    stored = CreateKeyPath(*names);
  } else {
    stored = FindKeyPath(*names);
  }
  if (!stored) return false;
  FCurrentPath = *stored;
  FHasCurrentKey = true;
  return true;
}

bool TRegistry::KeyExists(const std::string& AKey) {
  const auto names = SplitKeyPath(Resolve(AKey));
  return names && FindKeyPath(*names).has_value();
}

// True for every well-formed path, whether or not the key already existed. Store failures throw
// instead of returning false.
bool TRegistry::CreateKey(const std::string& AKey) {
  const auto names = SplitKeyPath(Resolve(AKey));
  if (!names) return false;
  RequireWrite();
  CreateKeyPath(*names);
  return true;
}

bool TRegistry::DeleteKey(const std::string& AKey) {
  const auto names = SplitKeyPath(Resolve(AKey));
  // The names are empty when the resolved path is "", for example "\" or "" with no key open.
  if (!names || names->empty()) return false;  // a root cannot be deleted
  RequireWrite();
  return DeleteKeyPath(*names);
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FHasCurrentKey = false;
}

// Turns an absent value into an exception for the typed reads. The value is moved out of the
// optional.
TRegValue TRegistry::RequireValue(const std::string& AName) {
  auto value = ReadValue(AName);
  if (!value) throw ERegistryException("the registry value \"" + AName + "\" does not exist");
  return std::move(*value);
}

bool TRegistry::ValueExists(const std::string& AName) { return ReadValue(AName).has_value(); }

TRegDataType TRegistry::GetDataType(const std::string& AName) {
  const auto value = ReadValue(AName);
  return value ? DataTypeOf(value->Kind) : rdUnknown;
}

bool TRegistry::GetDataKind(const std::string& AName, std::uint32_t& AKind) {
  const auto value = ReadValue(AName);
  // AKind is left untouched when the value is absent.
  if (value) AKind = value->Kind;
  return value.has_value();
}

// Lists every subkey just to test for one. With no key open, it asks about the root.
bool TRegistry::HasSubKeys() { return !GetKeyNames().empty(); }

std::string TRegistry::ReadString(const std::string& AName) {
  const auto value = RequireValue(AName);
  if (value.Kind != kRegSz && value.Kind != kRegExpandSz) WrongKind(AName);
  std::string text(value.Data.begin(), value.Data.end());
  // The text ends at its first zero byte. For example, the bytes 'a' 'b' 0 'c' read as "ab".
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

std::int32_t TRegistry::ReadInteger(const std::string& AName) {
  const auto value = RequireValue(AName);
  // A REG_DWORD whose data is not exactly four bytes is treated as the wrong kind rather than read
  // in part.
  if (value.Kind != kRegDword || value.Data.size() != 4) WrongKind(AName);
  const auto& bytes = value.Data;
  const std::uint32_t v =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(v);
}

std::vector<std::uint8_t> TRegistry::ReadBinaryData(const std::string& AName) {
  auto value = RequireValue(AName);
  // Strings and REG_DWORD values are refused. REG_BINARY and every kind that DataTypeOf maps to
  // rdUnknown are returned as their bytes.
  if (DataTypeOf(value.Kind) != rdBinary && DataTypeOf(value.Kind) != rdUnknown) WrongKind(AName);
  return std::move(value.Data);
}

std::vector<std::uint8_t> TRegistry::ReadRawData(const std::string& AName) {
  // No kind check, so any existing value can be read this way.
  return RequireValue(AName).Data;
}

void TRegistry::WriteString(const std::string& AName, const std::string& AValue) {
  WriteValue(AName, TextValue(kRegSz, AValue));
}

void TRegistry::WriteExpandString(const std::string& AName, const std::string& AValue) {
  WriteValue(AName, TextValue(kRegExpandSz, AValue));
}

void TRegistry::WriteInteger(const std::string& AName, std::int32_t AValue) {
  // Example: -1 is written as FF FF FF FF. ReadInteger turns these bytes back into -1.
  const auto v = static_cast<std::uint32_t>(AValue);  // kept as the unsigned DWORD
  WriteValue(AName, {kRegDword,
                     {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)},
                     false});
}

void TRegistry::WriteBinaryData(const std::string& AName, const std::vector<std::uint8_t>& AData) {
  WriteRawData(AName, kRegBinary, AData);
}

// AsBytes set to true tells each system's WriteValue to store AData unchanged, even when AKind
// names a string or REG_DWORD. SQLite then keeps a blob, and Windows skips the UTF-16 conversion.
void TRegistry::WriteRawData(const std::string& AName, std::uint32_t AKind,
                             const std::vector<std::uint8_t>& AData) {
  WriteValue(AName, {AKind, AData, true});
}

}  // namespace platform
