/*
 * Packs chosen files into zip archives in a private temporary folder and hands them to the mail
 * client as attachments. A TSendSourcePacket owns its TSendSourceItem objects, and each item owns
 * one archive file. The first BeginUpdate opens that archive and the matching last EndUpdate
 * writes it. AddFiles and AddFile wrap AddMatching in that bracket and in a progress window. While
 * libzip writes at close, it calls OnZipProgress and OnZipCancel, which share FMembers and the
 * progress window with the item.
 */
#include "reports/uSendSource.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/Files.h"
#include "platform/MailClient.h"
#include "platform/PathText.h"
#include "platform/TempFolder.h"
#include "reports/uProgress.h"

namespace fs = std::filesystem;

namespace {

// Runs aStep and then, whatever happened, aFinally; an error of aStep wins
// over one of aFinally.
template <typename TStep, typename TFinally>
void WithFinally(TStep aStep, TFinally aFinally) {
  // If aStep throws, aFinally still runs and its own error is dropped, so the rethrow carries
  // aStep's error; after a successful aStep, an error of aFinally propagates.
  try {
    aStep();
  } catch (...) {
    try {
      aFinally();
    } catch (...) {
    }
    throw;
  }
  aFinally();
}

std::runtime_error ZipError(const std::string& aWhat, zip_error_t* anError) {
  return std::runtime_error(aWhat + ": " + zip_error_strerror(anError));
}

// Halves go to the even neighbour, as the archive's percentages are scaled.
std::int64_t RoundHalfEven(double aValue) {
  // The caller's rounding mode is restored afterwards; under FE_TONEAREST, nearbyint turns 2.5
  // into 2 and 3.5 into 4.
  const int oldMode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(aValue);
  std::fesetround(oldMode);
  return static_cast<std::int64_t>(rounded);
}

}  // namespace

TSendSourceItem::TSendSourceItem(std::string aFileName) : FName(std::move(aFileName)) {}

TSendSourceItem::~TSendSourceItem() {
  // FArchive is set only between the first BeginUpdate and the last EndUpdate, so an item
  // destroyed mid-update drops the unwritten archive and its file.
  if (FArchive) {
    zip_discard(FArchive);
    std::error_code ignored;
    fs::remove(FName, ignored);
  }
}

void TSendSourceItem::BeginUpdate() {
  if (FUpdateCounter == 0) {
    std::error_code removeError;
    // Removing an absent file is no error. With ZIP_EXCL below, a new archive never adds to an old
    // one.
    fs::remove(FName, removeError);
    if (removeError) {
      throw std::runtime_error("Cannot replace \"" + FName + "\": " + removeError.message());
    }
    int code = 0;
    zip_t* archive = zip_open(FName.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      const std::runtime_error failure = ZipError("Cannot create \"" + FName + "\"", &error);
      zip_error_fini(&error);
      throw failure;
    }
    FArchive = archive;
    FMembers.clear();
    // Both callbacks get this item as state, so the item must outlive the open archive; 0.01
    // reports roughly every 1 % of the write.
    zip_register_progress_callback_with_state(FArchive, 0.01, &OnZipProgress, nullptr, this);
    zip_register_cancel_callback_with_state(FArchive, &OnZipCancel, nullptr, this);
  }
  ++FUpdateCounter;
}

void TSendSourceItem::EndUpdate() {
  --FUpdateCounter;
  // An unmatched EndUpdate leaves the counter at 0 instead of going negative.
  if (FUpdateCounter < 0) FUpdateCounter = 0;
  if (FUpdateCounter != 0 || !FArchive) return;
  // FArchive is cleared before closing, so the destructor never touches a handle that zip_close
  // freed or that is discarded below.
  zip_t* archive = std::exchange(FArchive, nullptr);
  // The members are read and compressed here.
  if (zip_close(archive) != 0) {
    const std::runtime_error failure =
        ZipError("Cannot write \"" + FName + "\"", zip_get_error(archive));
    // A failed zip_close leaves the handle open, so its error is read first, and then the handle
    // and the partial file go.
    zip_discard(archive);
    std::error_code ignored;
    fs::remove(FName, ignored);
    throw failure;
  }
  // The folder is the user's own already; the archive is closed to others as well.
  platform::RestrictToOwner(FName);
}

void TSendSourceItem::AddFiles(const std::string& ADir, const std::string& AFileMask) {
  AddWithProgress("Adding files...", ADir, AFileMask);
}

void TSendSourceItem::AddFile(const std::string& AFileName) {
  // The file's folder is searched with its name as the mask, so files of that name in subfolders
  // are packed too.
  const fs::path file = platform::PathFromUtf8(AFileName);
  AddWithProgress("Add files...", platform::Utf8FromPath(file.parent_path()),
                  platform::Utf8FromPath(file.filename()));
}

void TSendSourceItem::AddWithProgress(const std::string& aText, const std::string& ADir,
                                      const std::string& AFileMask) {
  const auto progress = GetMultiProgress();
  progress->StartProgress(aText, 100);
  // The bracket is closed on every way out, also when the archive cannot be
  // started: a progress window must not stay up after a failure.
  WithFinally(
      [&] {
        // Unless the caller already holds a BeginUpdate, the counter is 0 here, so the item's
        // archive is started anew and any earlier one is replaced.
        BeginUpdate();
        WithFinally([&] { AddMatching(ADir, AFileMask); }, [&] { EndUpdate(); });
      },
      [&] { progress->CloseProgress(); });
}

void TSendSourceItem::AddMatching(const std::string& ADir, const std::string& AFileMask) {
  const fs::path base = platform::PathFromUtf8(ADir);
  std::vector<fs::path> found;
  // Links are neither entered nor packed: they could lead out of the folder.
  // A subfolder closed to the user is passed over rather than losing the log.
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    if (!platform::MatchesFileMask(platform::Utf8FromPath(entry.path().filename()), AFileMask))
      continue;
    found.push_back(entry.path().lexically_relative(base));
  }
  if (found.empty()) {
    throw std::runtime_error("No file \"" + AFileMask + "\" in \"" + ADir + "\"");
  }
  // The folder's own files first, then those of subfolders.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    // Depth is the number of path parts: "a.txt" is 1 and "sub/b.txt" is 2; ties go by native name
    // order.
    const auto depth = [](const fs::path& p) { return std::distance(p.begin(), p.end()); };
    return std::pair(depth(a), a.native()) < std::pair(depth(b), b.native());
  });
  for (const fs::path& relative : found) {
    // The name inside the archive, with "/" between folders on every system.
    std::string name = platform::Utf8FromPath(relative);
    if (fs::path::preferred_separator != '/') std::replace(name.begin(), name.end(), '\\', '/');
    const std::string full = platform::Utf8FromPath(base / relative);
    // The source only records the path; the file is read when EndUpdate closes the archive.
    zip_source_t* source = zip_source_file(FArchive, full.c_str(), 0, -1);
    if (!source) throw ZipError("Cannot read \"" + full + "\"", zip_get_error(FArchive));
    // With ZIP_FL_OVERWRITE, a later file with the same member name replaces the earlier one. The
    // source is freed only on failure, because on success the archive owns it.
    const zip_int64_t index = zip_file_add(FArchive, name.c_str(), source, ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      throw ZipError("Cannot add \"" + full + "\"", zip_get_error(FArchive));
    }
    if (zip_set_file_compression(FArchive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) !=
        0) {
      throw ZipError("Cannot compress \"" + full + "\"", zip_get_error(FArchive));
    }
    // FMembers keeps the add order, which OnZipProgress uses to name the member being written.
    FMembers.push_back(name);
  }
}

void TSendSourceItem::ArchiveFileProgress(const std::string& aFileName, double aProgress,
                                          bool& aCancel) {
  const auto progress = GetMultiProgress();
  progress->ShowMessage("Compressing file " + aFileName);
  // Halves round to even, so 12.5 becomes 12.
  progress->DoProgress(RoundHalfEven(aProgress * 100));
  aCancel = progress->IsCanceled();
}

void TSendSourceItem::OnZipProgress(zip_t*, double aFraction, void* aSelf) {
  auto& self = *static_cast<TSendSourceItem*>(aSelf);
  if (self.FMembers.empty()) return;
  // The archive writes its members in order, each taking an equal share of the range.
  const auto count = static_cast<double>(self.FMembers.size());
  // Each member takes an equal share of the fraction. With 4 members, 0.6 gives index 2, and 1.0
  // would give 4, so it is held at the last index, 3.
  const auto at = std::min(self.FMembers.size() - 1,
                           static_cast<std::size_t>(std::max(0.0, aFraction) * count));
  bool cancel = false;
  self.ArchiveFileProgress(self.FMembers[at], aFraction * 100, cancel);
}

// A cancel in the progress window makes libzip stop writing, and the zip_close in EndUpdate then
// fails.
int TSendSourceItem::OnZipCancel(zip_t*, void*) { return GetMultiProgress()->IsCanceled() ? 1 : 0; }

TSendSourcePacket::TSendSourcePacket()
    : FTempPath(platform::PrivateTemporaryFolder(SourceSender::PrivateFolderName)) {}

TSendSourceItem& TSendSourcePacket::AddItem(const std::string& AName) {
  // AddItem joins FTempPath and the name as they stand. Each item sits behind a unique_ptr, so the
  // returned reference stays valid while the vector grows.
  FItems.push_back(std::make_unique<TSendSourceItem>(FTempPath + AName + ".zip"));
  return *FItems.back();
}

std::unique_ptr<TSendSourcePacket> SourceSender::CreatePacket() {
  return std::make_unique<TSendSourcePacket>();
}

namespace {

bool IsUsableAddress(const std::string& anAddress) {
  // xdg-email takes an argument starting with "-" as an option and one
  // starting with "mailto:" as a whole link whose parameters it trusts.
  std::string lower = anAddress.substr(0, 7);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // An empty address fails the '@' test before front() is reached.
  return anAddress.find('@') != std::string::npos && anAddress.front() != '-' &&
         lower != "mailto:" &&
         std::none_of(anAddress.begin(), anAddress.end(),
                      [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// The body's line breaks as the mail client wants them: "\n".
std::string NormalizeLineBreaks(const std::string& aText) {
  std::string result;
  for (std::size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] == '\r') {
      result += '\n';
      // Both "\r\n" and a lone "\r" become "\n", so "a\r\nb\rc" gives "a\nb\nc".
      if (i + 1 < aText.size() && aText[i + 1] == '\n') ++i;
    } else {
      result += aText[i];
    }
  }
  return result;
}

}  // namespace

bool SourceSender::SendPacket(TSendSourcePacket& packet, const std::string& email,
                              const std::string& wSubject, const std::string& wBody) {
  // An empty packet shows nothing and sends nothing.
  if (packet.GetItemCount() == 0) return false;
  const auto progress = GetMultiProgress();
  try {
    progress->StartProgress("Preparing for sending source files...", 0);
    WithFinally(
        [&] {
          platform::TMailMessage message{email, wSubject, NormalizeLineBreaks(wBody), {}};
          for (int i = 0; i < packet.GetItemCount(); ++i) {
            message.Attachments.push_back(packet.GetItem(i).GetFileName());
          }
          progress->ShowMessage("connecting to mail server...");
          progress->ShowMessage("sending...");
          // The address is checked inside the bracket, so a bad address still closes the progress
          // window.
          if (!IsUsableAddress(email)) {
            throw platform::EMailException("Recipient " + email + " has invalid address");
          }
          for (const std::string& file : message.Attachments) {
            if (!platform::FileExists(platform::PathFromUtf8(file))) {
              throw platform::EMailException("Attached file \"" + file + "\" not found");
            }
          }
          platform::HandToMailClient(message);
          progress->ShowMessage("disconnecting from mail server...");
          progress->ShowMessage("Sending completed.");
        },
        [&] { progress->CloseProgress(); });
  } catch (const std::exception& e) {
    // The window is already closed here. The error is shown to the user and still reaches the
    // caller.
    progress->ShowError(e.what());
    throw;
  }
  return true;
}
