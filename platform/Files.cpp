/*
 * Path helpers shared by both platforms: the existence checks swallow errors and answer false,
 * folder creation can report why it failed, and two paths are judged the same file by file id
 * where one is known, otherwise by normalized path text.
 */
#include "platform/Files.h"

#include <system_error>

#include "platform/UnbufferedFile.h"

namespace platform {

namespace {

// Every failure falls back to a purely lexical form, so this never throws.
std::filesystem::path NormalPath(const std::filesystem::path& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return path.lexically_normal();
  auto normal = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : normal;
}

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool DirectoryExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool ForceDirectories(const std::filesystem::path& path) {
  std::string reason;
  return ForceDirectories(path, reason);
}

bool ForceDirectories(const std::filesystem::path& path, std::string& reason) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Success is judged by the folder existing, not by the error code, so an existing folder counts;
  // a file in the way gives "not a folder".
  if (DirectoryExists(path)) return true;
  reason = ec ? ec.message() : "not a folder";
  return false;
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto idA = FileIdOf(a);
  const auto idB = FileIdOf(b);
  // When either side has an id, the ids alone decide.
  if (idA || idB) return idA == idB;
  return NormalPath(a) == NormalPath(b);
}

// Purely lexical, part by part: "/a/bc" is not below "/a/b" because "bc" differs from "b".
bool IsAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing delimiter
    while (p != path.end() && p->empty()) ++p;
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

bool ForceFileFolder(const std::filesystem::path& file) {
  // A bare file name needs no folder.
  return !file.has_parent_path() || ForceDirectories(file.parent_path());
}

}  // namespace platform
