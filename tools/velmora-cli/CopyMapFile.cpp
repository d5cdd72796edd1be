/*
 * Checks, reads and writes the damage map of a copy as ddrescue mapfile text, turning each
 * platform failure into one message that quotes the map's path. CheckMapFile is meant to run
 * before a copy, so that neither the map nor its temporary replacement is the source or target
 * file. ReadMapFile loads an existing map within a size limit and parses it. WriteMapFile formats
 * a map and hands it to ReplaceFile. Each function reports failure through its error
 * out-parameter.
 */
#include "CopyMapFile.h"

#include <utility>

#include "platform/Files.h"
#include "platform/ReplaceFile.h"

namespace cli {

namespace {

// Appended, not "\"" + path.string(): GCC 12 warns (-Wrestrict) falsely on
// the insert at the front that operator+ makes of it.
std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "\"";
  quoted += path.string();
  quoted += '"';
  return quoted;
}

}  // namespace

// Target is checked before source, so a path that is both is reported as the target. The
// replacement file is checked too, because writing the map would overwrite that file first.
bool CheckMapFile(const std::filesystem::path& path, const std::filesystem::path& source,
                  const std::filesystem::path& target, std::string& error) {
  const std::pair<const char*, const std::filesystem::path*> files[] = {{"target", &target},
                                                                        {"source", &source}};
  for (const auto& [role, file] : files) {
    if (platform::IsSameFile(path, *file)) {
      error = "the map " + Quoted(path) + " is the " + role + " file itself; name another map";
      return false;
    }
    if (platform::IsSameFile(platform::ReplacementOf(path), *file)) {
      error = "the map's temporary file " + Quoted(platform::ReplacementOf(path)) + " is the " +
              role + " file; name another map";
      return false;
    }
  }
  std::error_code ec;
  // A missing map passes and will be created. An existing path that FileExists rejects, such as a
  // folder, is refused. The error_code overload keeps exists from throwing.
  if (std::filesystem::exists(path, ec) && !platform::FileExists(path)) {
    error = "the map " + Quoted(path) + " is not a regular file";
    return false;
  }
  return true;
}

std::optional<TDamageMap> ReadMapFile(const std::filesystem::path& path, std::string& error) {
  std::string text;
  std::string why;
  switch (platform::ReadRegularFile(path, kMaxMapFileBytes, text, why)) {
    case platform::ReadFileStatus::Read:
      break;
    case platform::ReadFileStatus::NotRegular:
      error = "the map " + Quoted(path) + " is not a regular file";
      return std::nullopt;
    case platform::ReadFileStatus::TooLarge:
      // Shifting by 20 gives whole MiB, rounded down.
      error = "the map " + Quoted(path) + " is larger than " +
              std::to_string(kMaxMapFileBytes >> 20) + " MiB: no map of a copy";
      return std::nullopt;
    case platform::ReadFileStatus::Missing:
    case platform::ReadFileStatus::Failed:
      error = "cannot read the map " + Quoted(path) + ": " + why;
      return std::nullopt;
  }
  if (text.empty()) {
    error = "the map " + Quoted(path) + " is empty";
    return std::nullopt;
  }
  auto map = ParseDdrescueMap(text, error);
  // The parser's own message is kept, prefixed with the map's path.
  if (!map) error = "the map " + Quoted(path) + " is no mapfile: " + error;
  return map;
}

bool WriteMapFile(const std::filesystem::path& path, const TDamageMap& map, std::string& error) {
  std::string reason;
  if (platform::ReplaceFile(path, FormatDdrescueMap(map), reason)) return true;
  error = "cannot write the map " + Quoted(path) + ": " + reason;
  return false;
}

}  // namespace cli
