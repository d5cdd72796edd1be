// Version information on Windows: the VERSIONINFO resource of a program file
// (GetFileVersionInfoW), its fixed part and translation through
// VerQueryValueW, and its strings read from the resource's tree, turned into
// the block every system shares (VersionBlock.h).

#include "platform/VersionBlock.h"
#include "platform/Win32_win.h"

#include <cstring>
#include <string>

namespace platform {

namespace {

// One node of the resource's tree: wLength, wValueLength, wType, the key
// (UTF-16, NUL-terminated), padding to 4 bytes, the value, padding, children.
struct TNode {
  std::wstring Key;
  const unsigned char* Value = nullptr;
  std::size_t ValueBytes = 0;
  bool Text = false;
  const unsigned char* Children = nullptr;
  const unsigned char* End = nullptr;
};

std::size_t AlignTo4(std::size_t AOffset) { return (AOffset + 3) & ~std::size_t{3}; }

// The node at AAt, which must lie within [AStart, ALimit); false when it does not.
bool ReadNode(const unsigned char* AStart, const unsigned char* AAt, const unsigned char* ALimit,
              TNode& ANode) {
  if (ALimit - AAt < 6) return false;
  std::uint16_t header[3];
  std::memcpy(header, AAt, 6);
  if (header[0] < 6 || header[0] > ALimit - AAt) return false;
  ANode.End = AAt + header[0];
  const unsigned char* at = AAt + 6;
  ANode.Key.clear();
  for (;; at += 2) {
    if (ANode.End - at < 2) return false;
    wchar_t unit = 0;
    std::memcpy(&unit, at, 2);
    if (unit == 0) break;
    ANode.Key.push_back(unit);
  }
  at = AStart + AlignTo4(static_cast<std::size_t>(at + 2 - AStart));
  ANode.Text = header[2] == 1;
  ANode.ValueBytes = ANode.Text ? header[1] * std::size_t{2} : header[1];
  if (at > ANode.End || ANode.ValueBytes > static_cast<std::size_t>(ANode.End - at)) return false;
  ANode.Value = at;
  ANode.Children = std::min(
      ANode.End, AStart + AlignTo4(static_cast<std::size_t>(at + ANode.ValueBytes - AStart)));
  return true;
}

// Calls AVisit for each child of ANode.
template <typename Visit>
void ForEachChild(const unsigned char* AStart, const TNode& ANode, Visit AVisit) {
  const unsigned char* at = ANode.Children;
  TNode child;
  while (at < ANode.End && ReadNode(AStart, at, ANode.End, child)) {
    AVisit(child);
    at = AStart + AlignTo4(static_cast<std::size_t>(child.End - AStart));
  }
}

// "StringFileInfo\<table>\<name>=<value>" for every string of the resource.
std::string StringEntries(const std::vector<unsigned char>& AData) {
  std::string entries;
  const unsigned char* start = AData.data();
  TNode root;
  if (!ReadNode(start, start, start + AData.size(), root)) return entries;
  ForEachChild(start, root, [&](const TNode& AInfo) {
    if (AInfo.Key != L"StringFileInfo") return;
    ForEachChild(start, AInfo, [&](const TNode& ATable) {
      ForEachChild(start, ATable, [&](const TNode& AString) {
        std::wstring value(reinterpret_cast<const wchar_t*>(AString.Value),
                           AString.Text ? AString.ValueBytes / 2 : 0);
        value = value.substr(0, value.find(L'\0'));
        entries += Utf8FromWide(L"StringFileInfo\\" + ATable.Key + L"\\" + AString.Key) + "=" +
                   Utf8FromWide(value);
        entries.push_back('\0');
      });
    });
  });
  return entries;
}

}  // namespace

std::vector<char> LoadVersionBlock(const std::filesystem::path& AFile) {
  const std::wstring file = AFile.native();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  // The tree is read from a copy aligned for its 16-bit and 32-bit fields.
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return {};
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, value, sizeof fixed);
  std::array<std::uint16_t, 10> numbers = {
      HIWORD(fixed.dwFileVersionMS),    LOWORD(fixed.dwFileVersionMS),
      HIWORD(fixed.dwFileVersionLS),    LOWORD(fixed.dwFileVersionLS),
      HIWORD(fixed.dwProductVersionMS), LOWORD(fixed.dwProductVersionMS),
      HIWORD(fixed.dwProductVersionLS), LOWORD(fixed.dwProductVersionLS)};
  if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) &&
      length >= 4) {
    std::memcpy(&numbers[8], value, 4);  // language, then code page
  }
  return MakeVersionBlock(numbers, StringEntries(data));
}

}  // namespace platform
