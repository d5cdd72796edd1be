// velmora-cli reg: reads and sets registry values without the programs, in
// the manner of Windows' reg.exe (for users and installers, e.g. to record
// "InstallPath" or "LCID" under HKCU\Software\Velmora Free).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "platform/EscapeForDisplay.h"
#include "platform/HexText.h"
#include "platform/RegistryStore.h"

namespace {

using platform::TRegistry;

// The one message for a missing key or value: Query uses it when the key will not open or the name
// is not among its values, and Delete uses it when either deletion fails.
const char* const kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.";

// What ParseKey gives back. The root picks the tree that TRegistry opens against, and the path is
// later given a leading "\\" for OpenKey and DeleteKey.
struct KeyName {
  platform::TRootKey root;
  std::string path;  // below the root, without a leading "\"
};

// Only ASCII a to z are raised; every other byte, including UTF-8 sequences, passes unchanged. The
// root, switch, operation and type comparisons are therefore case-blind for ASCII letters only.
std::string Upper(std::string aText) {
  for (char& c : aText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return aText;
}

// "HKCU\Software\Velmora Free", "HKEY_CLASSES_ROOT\.iso", "HKCU".
std::optional<KeyName> ParseKey(const std::string& aKey) {
  // With no backslash, find returns npos and substr(0, npos) takes the whole text, so "HKCU" alone
  // names the root with an empty path.
  const auto slash = aKey.find('\\');
  const std::string root = Upper(aKey.substr(0, slash));
  KeyName key{};
  // The root is compared in upper case, so "hkcu\\x" and "HKEY_current_user\\x" both select
  // CurrentUser.
  if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
    key.root = platform::TRootKey::CurrentUser;
  } else if (root == "HKCR" || root == "HKEY_CLASSES_ROOT") {
    key.root = platform::TRootKey::ClassesRoot;
  } else {
    // Any other root, such as "HKLM", gives nothing, and RunReg reports it as an invalid key name.
    return std::nullopt;
  }
  // The path keeps its case and everything after the first backslash: "HKCR\\.iso" gives ".iso".
  // "HKCU\\" gives an empty path, the same as "HKCU".
  if (slash != std::string::npos) key.path = aKey.substr(slash + 1);
  return key;
}

// The switches after KEY: /v NAME, /ve, /t TYPE, /d DATA, /f.
struct Switches {
  // Set by /v or /ve, and a later one overwrites an earlier one. Absent and "" differ: absent
  // means the key itself, "" means the unnamed value.
  std::optional<std::string> value;  // "" for /ve, the unnamed value
  std::optional<std::string> type;
  std::optional<std::string> data;
  // Empty when parsing succeeded; otherwise it holds the message for the first bad argument.
  std::string error;
};

// Scans from aFrom (2 in RunReg, past the operation and the key). A switch may start with "/" or
// "-" in any ASCII case, and a repeated switch overwrites its earlier operand.
Switches ParseSwitches(const std::vector<std::string>& args, std::size_t aFrom) {
  Switches s;
  for (std::size_t i = aFrom; i < args.size(); ++i) {
    const std::string sw = Upper(args[i]);
    // Consumes the next argument by advancing i, so the operand is never read as a switch: "/d /f"
    // takes "/f" as the data. At the end of args it records an error instead.
    auto operand = [&](std::optional<std::string>& aTarget) {
      if (i + 1 >= args.size()) {
        s.error = args[i] + " needs an argument";
      } else {
        aTarget = args[++i];
      }
    };
    if (sw == "/V" || sw == "-V") {
      operand(s.value);
    } else if (sw == "/VE" || sw == "-VE") {
      s.value = "";
    } else if (sw == "/T" || sw == "-T") {
      operand(s.type);
    } else if (sw == "/D" || sw == "-D") {
      operand(s.data);
    } else if (sw == "/F" || sw == "-F") {
      // Nothing is ever asked, so forcing changes nothing.
    } else {
      s.error = "unknown switch \"" + args[i] + "\"";
    }
    // Stopping at the first error keeps the message about that argument, not a later one.
    if (!s.error.empty()) break;
  }
  return s;
}

// Reads pairs of hex digits, high nibble first: "0AFF" gives {0x0A, 0xFF}. An empty text gives
// zero bytes, so REG_BINARY without /d writes empty data. Separators and a "0x" prefix are
// rejected.
std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& aText) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The even length also keeps aText[i + 1] inside the string for the last pair.
  if (aText.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < aText.size(); i += 2) {
    const int hi = digit(aText[i]);
    const int lo = digit(aText[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

// Decimal or 0x-hexadecimal, 0 to 4294967295.
std::optional<std::uint32_t> ParseDword(const std::string& aText) {
  // Needs more than two characters, so "0x" alone is read as decimal and fails on the 'x'.
  const bool hex = aText.size() > 2 && aText[0] == '0' && (aText[1] == 'x' || aText[1] == 'X');
  const std::string digits = hex ? aText.substr(2) : aText;
  // Ten digits fit the largest decimal (4294967295). Even ten hex digits (at most 0xFFFFFFFFFF)
  // fit in the 64-bit v, so v cannot overflow before the range check. Leading zeros count:
  // "00000000001" is refused.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    // Letters count only after "0x", so decimal "1a" fails. Signs and blanks are never digits.
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
  }
  // Catches values that passed the length check, such as "4294967296" or "0x100000000".
  if (v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Formats a value by the kind GetDataKind reported. Both string kinds are escaped, a DWORD is
// shown as unpadded lowercase hex (255 gives "0xff"), and every other kind is shown as HexText of
// its raw bytes.
std::string DataText(TRegistry& aReg, const std::string& aName, std::uint32_t aKind) {
  switch (aKind) {
    case platform::kRegSz:
    case platform::kRegExpandSz:
      return platform::EscapeForDisplay(aReg.ReadString(aName));
    case platform::kRegDword: {
      // "0x" plus at most 8 hex digits plus the terminator is 11 characters, within 16.
      char text[16];
      // The cast to uint32 shows a negative stored int32 as its bit pattern: -1 prints as
      // 0xffffffff.
      std::snprintf(text, sizeof text, "0x%x", static_cast<std::uint32_t>(aReg.ReadInteger(aName)));
      return text;
    }
    default:
      return platform::HexText(aReg.ReadRawData(aName));
  }
}

// Prints one line: four blanks before each of name, type name and data. kind starts at 0 and is
// used whatever GetDataKind returns.
void PrintValue(TRegistry& aReg, const std::string& aName) {
  std::uint32_t kind = 0;
  aReg.GetDataKind(aName, kind);
  // The empty name is the unnamed value, shown as "(Default)".
  std::cout << "    " << (aName.empty() ? "(Default)" : platform::EscapeForDisplay(aName)) << "    "
            << platform::RegTypeName(kind) << "    " << DataText(aReg, aName, kind) << '\n';
}

// The key's names escaped one by one, so that the "\\" between them stays.
std::string ShownPath(const std::string& aPath) {
  // For "Software\\A\tB" the segments "Software" and "A\tB" are escaped separately and rejoined,
  // giving "Software\\A\\tB". An empty path gives "".
  std::string shown;
  for (std::size_t start = 0;;) {
    const auto end = aPath.find('\\', start);
    // When end is npos, end - start is huge, and substr takes the rest of the path.
    shown += platform::EscapeForDisplay(aPath.substr(start, end - start));
    if (end == std::string::npos) return shown;
    shown += '\\';
    start = end + 1;
  }
}

// An empty stored path gives the root name alone, with no trailing separator.
std::string FullName(const KeyName& aKey, const std::string& aStoredPath) {
  const std::string root = platform::RootKeyName(aKey.root);
  return aStoredPath.empty() ? root : root + '\\' + ShownPath(aStoredPath);
}

// Opens read-only. The leading "\\" makes the path start at the root. With /v or /ve it prints
// just that value; otherwise it prints every value, a blank line, then each subkey's full name.
// Nothing is printed before the key has opened.
int Query(const KeyName& aKey, const Switches& aSwitches) {
  TRegistry reg(platform::raRead);
  reg.SetRootKey(aKey.root);
  if (!reg.OpenKey("\\" + aKey.path, false)) return cli::Fail(kNotFound);
  // Uses the path the store reports after opening, not the text that was typed.
  const std::string full = FullName(aKey, reg.CurrentPath());
  if (aSwitches.value) {
    // The name is printed as stored, whatever case it was asked in.
    const auto names = reg.GetValueNames();
    const auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return platform::SameRegistryName(n, *aSwitches.value);
    });
    // A name that is not found fails before any header is printed.
    if (it == names.end()) return cli::Fail(kNotFound);
    std::cout << '\n' << full << '\n';
    PrintValue(reg, *it);
    std::cout << '\n';
    return 0;
  }
  std::cout << '\n' << full << '\n';
  for (const auto& name : reg.GetValueNames()) PrintValue(reg, name);
  std::cout << '\n';
  for (const auto& sub : reg.GetKeyNames())
    std::cout << full << '\\' << platform::EscapeForDisplay(sub) << '\n';
  return 0;
}

int Add(const KeyName& aKey, const Switches& aSwitches) {
  // "HKCU" with no value name is refused, but "HKCU /v NAME" writes into the root itself.
  if (aKey.path.empty() && !aSwitches.value) return cli::Fail("a root key cannot be added");
  // Without a value name, /t and /d would be dropped unused, so they are refused instead.
  if ((aSwitches.type || aSwitches.data) && !aSwitches.value) {
    return cli::Fail("/t and /d need a value name (/v NAME or /ve)");
  }
  // The data is checked before anything is written, so a mistyped command
  // leaves the store as it was.
  const std::string type = Upper(aSwitches.type.value_or("REG_SZ"));
  const std::string data = aSwitches.data.value_or("");
  // The string writers capture data by reference and are called before Add returns. The parsed
  // DWORD and bytes are captured by value.
  std::function<void(TRegistry&, const std::string&)> write;
  if (type == "REG_SZ") {
    write = [&](TRegistry& r, const std::string& n) { r.WriteString(n, data); };
  } else if (type == "REG_EXPAND_SZ") {
    write = [&](TRegistry& r, const std::string& n) { r.WriteExpandString(n, data); };
  } else if (type == "REG_DWORD") {
    // Empty data for a DWORD means 0.
    const auto v = ParseDword(data.empty() ? "0" : data);
    if (!v) {
      return cli::Fail("ERROR: Invalid REG_DWORD data \"" + data +
                       "\" (decimal or 0x-hexadecimal, 0 to 4294967295).");
    }
    write = [v](TRegistry& r, const std::string& n) {
      // The cast keeps the bits: 4294967295 is stored as -1, which DataText prints back as
      // 0xffffffff.
      r.WriteInteger(n, static_cast<std::int32_t>(*v));
    };
  } else if (type == "REG_BINARY") {
    const auto bytes = ParseHex(data);
    if (!bytes) {
      return cli::Fail("ERROR: Invalid REG_BINARY data \"" + data +
                       "\" (pairs of hexadecimal digits).");
    }
    write = [bytes](TRegistry& r, const std::string& n) { r.WriteBinaryData(n, *bytes); };
  } else {
    // Reached only when /t was given: the default "REG_SZ" matches the first branch, so the type
    // holds a value here.
    return cli::Fail("ERROR: Invalid type \"" + *aSwitches.type +
                     "\" (REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY).");
  }
  TRegistry reg(platform::raWrite);
  reg.SetRootKey(aKey.root);
  // Passes true where Query and Delete pass false. A failure is reported as an invalid key name.
  if (!reg.OpenKey("\\" + aKey.path, true)) return cli::Fail("ERROR: Invalid key name.");
  // Without /v or /ve, only the key is opened and nothing is written.
  if (aSwitches.value) write(reg, *aSwitches.value);
  std::cout << "The operation completed successfully.\n";
  return 0;
}

// With /v or /ve it removes that one value ("" from /ve is the unnamed value) from an existing
// key; without them it removes the key itself. Any failure gives the not-found message.
int Delete(const KeyName& aKey, const Switches& aSwitches) {
  TRegistry reg(platform::raWrite);
  reg.SetRootKey(aKey.root);
  if (aSwitches.value) {
    // Because of short-circuiting, DeleteValue runs only after the key has opened.
    if (!reg.OpenKey("\\" + aKey.path, false) || !reg.DeleteValue(*aSwitches.value)) {
      return cli::Fail(kNotFound);
    }
  } else {
    if (aKey.path.empty()) return cli::Fail("a root key cannot be deleted");
    if (!reg.DeleteKey("\\" + aKey.path)) return cli::Fail(kNotFound);
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

// args[0] is the operation (ASCII case-blind), args[1] the key, and the rest are switches. The key
// and switches are checked before the operation, so a bad key is reported even for an unknown
// operation.
int RunReg(const std::vector<std::string>& args) {
  if (args.size() < 2) return cli::Fail("reg needs an operation and a key; see velmora-cli help");
  const std::string operation = Upper(args[0]);
  const auto key = ParseKey(args[1]);
  if (!key)
    return cli::Fail("ERROR: Invalid key name \"" + args[1] + "\" (HKCU\\... or HKCR\\...).");
  const Switches switches = ParseSwitches(args, 2);
  if (!switches.error.empty()) return cli::Fail("ERROR: " + switches.error);
  if (operation == "QUERY") return Query(*key, switches);
  if (operation == "ADD") return Add(*key, switches);
  if (operation == "DELETE") return Delete(*key, switches);
  return cli::Fail("unknown reg operation \"" + args[0] + "\" (query, add or delete)");
}

// Built during static initialization; main's help prints its usage text.
const cli::CommandRegistration kRegistration{cli::Command{
    "reg",
    "  reg query KEY [/v NAME | /ve]\n"
    "  reg add KEY [/v NAME | /ve] [/t REG_SZ|REG_EXPAND_SZ|REG_DWORD|REG_BINARY] [/d DATA] [/f]\n"
    "  reg delete KEY [/v NAME | /ve] [/f]\n"
    "      KEY is HKCU\\PATH or HKCR\\PATH; REG_DWORD data is decimal or 0x-hexadecimal,\n"
    "      REG_BINARY data hexadecimal digits (\"0AFF\"); query prints names and string\n"
    "      data escaped as scan prints names (\\\\ \\t \\n \\r \\xHH), one value a line",
    RunReg}};

}  // namespace
