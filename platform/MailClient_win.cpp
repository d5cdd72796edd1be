// The mail hand-off on Windows: Simple MAPI of the user's mail client, loaded
// on first use from MAPI32.DLL, with the Unicode send call (Windows 8 and
// later) so that names and texts arrive whole whatever the ANSI code page.

#include "platform/MailClient.h"
#include "platform/PathText.h"
#include "platform/Win32_win.h"

#include <mapi.h>

#include <vector>

namespace platform {

namespace {

// The Unicode structures of Simple MAPI, which mingw's mapi.h does not
// declare: the ANSI ones with wide texts.
struct TMapiRecipDescW {
  ULONG Reserved;
  ULONG RecipClass;
  PWSTR Name;
  PWSTR Address;
  ULONG EidSize;
  PVOID EntryId;
};
// Fields are read by position, so their order and types must stay as they are.
struct TMapiFileDescW {
  ULONG Reserved;
  ULONG Flags;
  ULONG Position;
  PWSTR PathName;
  PWSTR FileName;
  PVOID FileType;
};
struct TMapiMessageW {
  ULONG Reserved;
  PWSTR Subject;
  PWSTR NoteText;
  PWSTR MessageType;
  PWSTR DateReceived;
  PWSTR ConversationId;
  FLAGS Flags;
  TMapiRecipDescW* Originator;
  ULONG RecipCount;
  TMapiRecipDescW* Recips;
  ULONG FileCount;
  TMapiFileDescW* Files;
};

using TLogon = ULONG(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE);
using TSendMailW = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, TMapiMessageW*, FLAGS, ULONG);
using TLogoff = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, FLAGS, ULONG);

// Simple MAPI's descriptions of its result codes.
const char* MapiErrorText(ULONG ACode) {
  // Any code not listed here gets the generic text.
  switch (ACode) {
    case MAPI_E_FAILURE:
      return "General MAPI failure";
    case MAPI_E_LOGON_FAILURE:
      return "MAPI login failure";
    case MAPI_E_DISK_FULL:
      return "Disk full";
    case MAPI_E_INSUFFICIENT_MEMORY:
      return "Insufficient memory";
    case MAPI_E_ACCESS_DENIED:
      return "Access denied";
    case MAPI_E_TOO_MANY_SESSIONS:
      return "Too many sessions";
    case MAPI_E_TOO_MANY_FILES:
      return "Too many files were specified";
    case MAPI_E_TOO_MANY_RECIPIENTS:
      return "Too many recipients were specified";
    case MAPI_E_ATTACHMENT_NOT_FOUND:
      return "A specified attachment was not found";
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
      return "Attachment open failure";
    case MAPI_E_ATTACHMENT_WRITE_FAILURE:
      return "Attachment write failure";
    case MAPI_E_UNKNOWN_RECIPIENT:
      return "Unknown recipient";
    case MAPI_E_BAD_RECIPTYPE:
      return "Bad recipient type";
    case MAPI_E_TEXT_TOO_LARGE:
      return "Text too large";
    case MAPI_E_INVALID_SESSION:
      return "Invalid session";
    case MAPI_E_AMBIGUOUS_RECIPIENT:
      return "A recipient was specified ambiguously";
    case MAPI_E_INVALID_RECIPS:
      return "Invalid recipients";
    case MAPI_E_NOT_SUPPORTED:
      return "MAPI: not supported";
    default:
      return "MAPI failure";
  }
}

// Success and the user's cancelling pass.
void Check(ULONG ACode) {
  // A user cancelling the mail dialog is not treated as an error, so only other codes throw.
  if (ACode == SUCCESS_SUCCESS || ACode == MAPI_USER_ABORT) return;
  throw EMailException("MAPI Error: (" + std::to_string(ACode) + ") \"" + MapiErrorText(ACode) +
                       "\"");
}

// Each instance loads the library and resolves its three entry points. Copying is deleted so that
// the module is freed only once, when the instance is destroyed.
class TMapiLibrary {
 public:
  TMapiLibrary() : FModule(::LoadLibraryW(L"MAPI32.DLL")) {
    if (!FModule) return;
    Logon =
        reinterpret_cast<TLogon>(reinterpret_cast<void*>(::GetProcAddress(FModule, "MAPILogon")));
    SendMailW = reinterpret_cast<TSendMailW>(
        reinterpret_cast<void*>(::GetProcAddress(FModule, "MAPISendMailW")));
    Logoff =
        reinterpret_cast<TLogoff>(reinterpret_cast<void*>(::GetProcAddress(FModule, "MAPILogoff")));
  }
  ~TMapiLibrary() {
    if (FModule) ::FreeLibrary(FModule);
  }
  TMapiLibrary(const TMapiLibrary&) = delete;
  TMapiLibrary& operator=(const TMapiLibrary&) = delete;
  // A library without the Unicode send call counts as no mail client at all.
  bool Usable() const { return Logon && SendMailW && Logoff; }

  TLogon Logon = nullptr;
  TSendMailW SendMailW = nullptr;
  TLogoff Logoff = nullptr;

 private:
  HMODULE FModule;
};

}  // namespace

// The MAPI structures hold raw pointers into the local strings and vectors, so these must stay
// alive and unchanged until SendMailW returns. The paths and names vectors are filled completely
// before any data() pointer is taken, because growing a vector moves its strings and can move
// their characters.
void HandToMailClient(const TMailMessage& AMessage) {
  const TMapiLibrary mapi;
  if (!mapi.Usable()) throw EMailException(NoMailClientText);
  std::wstring subject = WideFromUtf8(AMessage.Subject);
  std::wstring body;
  // Every LF gets a CR put in front of it, since the mail text is expected with CRLF line ends.
  for (const wchar_t c : WideFromUtf8(AMessage.Body)) {
    if (c == L'\n') body += L'\r';
    body += c;
  }
  std::wstring address = WideFromUtf8(AMessage.Recipient);
  // The display name is the bare address, while the address field carries the "SMTP:" prefix.
  std::wstring mailto = L"SMTP:" + address;
  TMapiRecipDescW recipient{0, MAPI_TO, address.data(), mailto.data(), 0, nullptr};
  std::vector<std::wstring> paths, names;
  for (const std::string& file : AMessage.Attachments) {
    const auto path = PathFromUtf8(file);
    paths.push_back(path.native());
    names.push_back(path.filename().native());
  }
  std::vector<TMapiFileDescW> files;
  for (std::size_t i = 0; i < paths.size(); ++i)
    files.push_back({0, 0, static_cast<ULONG>(-1), paths[i].data(), names[i].data(), nullptr});
  TMapiMessageW message{};
  message.Subject = subject.data();
  message.NoteText = body.data();
  message.RecipCount = 1;
  message.Recips = &recipient;
  message.FileCount = static_cast<ULONG>(files.size());
  // With no attachments, a null pointer is passed rather than the data of an empty vector.
  message.Files = files.empty() ? nullptr : files.data();

  LHANDLE session = 0;
  Check(mapi.Logon(0, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &session));
  const ULONG sent = mapi.SendMailW(session, 0, &message, MAPI_DIALOG | MAPI_LOGON_UI, 0);
  // Logoff runs before either check, so the session is closed even when sending failed. When both
  // fail, the send error is the one thrown.
  const ULONG loggedOff = mapi.Logoff(session, 0, 0, 0);
  Check(sent);
  Check(loggedOff);
}

}  // namespace platform
