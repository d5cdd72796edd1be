// The temporary folder on Windows, and a private folder in it whose security
// descriptor grants the current user alone access, inherited by its files.

#include "platform/PathText.h"
#include "platform/TempFolder.h"
#include "platform/Win32_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// Marked noreturn, so callers go on after it as if the check had passed.
[[noreturn]] void Fail(const std::string& AFolder, const std::string& AReason) {
  throw std::runtime_error("The private temporary folder \"" + AFolder + "\" " + AReason);
}

// The current user's security identifier, as bytes and as "S-1-5-21-...".
struct TUserSid {
  // The binary form, compared against the folder's owner by EqualSid.
  std::vector<unsigned char> Bytes;
  // The string form, used in the SDDL text and in the folder's name.
  std::wstring Text;
};

bool CurrentUserSid(TUserSid& ASid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const THandle owned(token);
  // The first GetTokenInformation call only reports the needed size and fails by design; its
  // result is ignored.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
    return false;
  // The Sid points into buffer, so it is used, and its bytes copied, before buffer goes at return.
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return false;
  ASid.Text = text;
  ::LocalFree(text);
  const auto* bytes = static_cast<const unsigned char*>(sid);
  ASid.Bytes.assign(bytes, bytes + ::GetLengthSid(sid));
  return true;
}

// A protected access list that lets the user alone do anything, on the
// object and, by inheritance, on what is made in it.
class TOwnerOnlyDescriptor {
 public:
  // "D:P" makes the access list protected, "OICI" makes the entry inherited by files and
  // subfolders, "FA" grants full file access. If the conversion fails FDescriptor stays null, so
  // Dacl() returns nullptr and ApplyOwnerOnly reports failure.
  explicit TOwnerOnlyDescriptor(const std::wstring& ASid) {
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + ASid + L")";
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                           &FDescriptor, nullptr);
  }
  ~TOwnerOnlyDescriptor() {
    if (FDescriptor) ::LocalFree(FDescriptor);
  }
  TOwnerOnlyDescriptor(const TOwnerOnlyDescriptor&) = delete;
  TOwnerOnlyDescriptor& operator=(const TOwnerOnlyDescriptor&) = delete;

  PSECURITY_DESCRIPTOR Get() const { return FDescriptor; }
  // The returned list points into FDescriptor and is valid only while this object lives.
  PACL Dacl() const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!FDescriptor || !::GetSecurityDescriptorDacl(FDescriptor, &present, &dacl, &defaulted))
      return nullptr;
    return dacl;
  }

 private:
  PSECURITY_DESCRIPTOR FDescriptor = nullptr;
};

// PROTECTED_DACL_SECURITY_INFORMATION keeps entries inherited from the parent temporary folder off
// the object.
bool ApplyOwnerOnly(HANDLE AObject, const TOwnerOnlyDescriptor& ADescriptor) {
  const PACL dacl = ADescriptor.Dacl();
  return dacl && ::SetSecurityInfo(AObject, SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

bool OwnedBy(HANDLE AObject, const TUserSid& AUser) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(AObject, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // EqualSid takes a non-const PSID, hence the cast; owner points into descriptor, so the
  // comparison comes before LocalFree.
  const bool same =
      owner && ::EqualSid(owner, const_cast<unsigned char*>(AUser.Bytes.data())) != FALSE;
  ::LocalFree(descriptor);
  return same;
}

}  // namespace

std::string TemporaryFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  // GetTempPathW returns 0 on failure, or the size it needs when the buffer is too small; both
  // cases use the fixed folder instead.
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
  std::wstring folder = length > 0 && length <= MAX_PATH ? path : L"C:\\Windows\\Temp\\";
  if (folder.back() != L'\\') folder.push_back(L'\\');
  return Utf8FromWide(folder);
}

std::string PrivateTemporaryFolder(const std::string& AName) {
  TUserSid user;
  if (!CurrentUserSid(user)) Fail(TemporaryFolder() + AName, "cannot be made: no user identity");
  // For AName "app" the folder is the temporary folder plus "app-S-1-5-21-...", one per user.
  const std::string folder = TemporaryFolder() + AName + "-" + Utf8FromWide(user.Text);
  const TOwnerOnlyDescriptor descriptor(user.Text);
  // The descriptor takes effect only when the folder is created here; an existing folder keeps its
  // own until ApplyOwnerOnly below.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
  const std::wstring wide = ExtendedPath(PathFromUtf8(folder));
  // An existing folder is accepted, so one left by an earlier run is reused once it passes the
  // checks below.
  if (!::CreateDirectoryW(wide.c_str(), &attributes) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    Fail(folder, "cannot be created: " + SystemErrorText(::GetLastError()));
  // Opened without following a reparse point, so that what is checked is
  // what is used: another user may have planted a junction at this name.
  const THandle handle(
      ::CreateFileW(wide.c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.IsOpen()) Fail(folder, "cannot be opened: " + SystemErrorText(::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // With FILE_FLAG_OPEN_REPARSE_POINT a junction is opened itself, so its reparse attribute shows
  // here and it is refused.
  if (!::GetFileInformationByHandle(handle.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    Fail(folder, "is not a folder");
  // Checked before the access list is rewritten, so a folder made by another user is refused
  // rather than taken over.
  if (!OwnedBy(handle.Get(), user)) Fail(folder, "belongs to another user");
  // Ours: closed to others whatever it was left at.
  if (!ApplyOwnerOnly(handle.Get(), descriptor)) Fail(folder, "cannot be closed to other users");
  return folder + "\\";
}

// Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW opens only files, not folders; the owner is not
// checked here.
bool RestrictToOwner(const std::string& AFile) {
  TUserSid user;
  if (!CurrentUserSid(user)) return false;
  const TOwnerOnlyDescriptor descriptor(user.Text);
  const THandle handle(
      ::CreateFileW(ExtendedPath(PathFromUtf8(AFile)).c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return handle.IsOpen() && ApplyOwnerOnly(handle.Get(), descriptor);
}

// "*" any run of characters, "?" one; names compare without regard to case,
// as the system's file systems compare them.
bool MatchesFileMask(const std::string& AName, const std::string& AMask) {
  std::wstring name = WideFromUtf8(AName), mask = WideFromUtf8(AMask);
  ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  ::CharUpperBuffW(mask.data(), static_cast<DWORD>(mask.size()));
  // starMask and starName remember the last "*" and where it began in the name, so a mismatch
  // backtracks by letting that star take one more character. For "A.TXT" against "*.T?T", the star
  // first takes nothing, "." fails against "A", the star takes "A", and the rest matches.
  std::size_t n = 0, m = 0, starMask = std::wstring::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == L'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == L'*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::wstring::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  return m == mask.size();
}

}  // namespace platform
