/*
 * Turns damage records into the text the damaged-files list shows: one row per record with the
 * escaped disc path, the escaped disc text, the missing sectors with their summed bytes, and the
 * local save time. It also builds one summary line over several records.
 */
#include "wizard/DamageList.h"

#include "engine/DiscIdentity.h"
#include "platform/EscapeForDisplay.h"
#include "platform/LocaleDateTime.h"

namespace {

// Singular only for exactly 1, so 0 reads "0 sectors".
std::string Plural(std::int64_t ACount, const char* AOne, const char* AMany) {
  return std::to_string(ACount) + " " + (ACount == 1 ? AOne : AMany);
}

}  // namespace

TDamageRow DamageRowOf(const TDamageRecord& ARecord) {
  std::int64_t bytes = 0;
  // The byte count sums the unreadable ranges, while the sector count comes from MissingSectors: 3
  // sectors covering 6144 bytes gives "3 sectors (6144 bytes)".
  for (const TByteRange& range : ARecord.Map.Unreadable) bytes += range.Length;
  return {.File = platform::EscapeForDisplay(ARecord.DiscPath.string()),
          .Disc = platform::EscapeForDisplay(DiscText(ARecord.Disc)),
          .Missing = Plural(ARecord.MissingSectors(), "sector", "sectors") + " (" +
                     Plural(bytes, "byte", "bytes") + ")",
          .Saved = platform::LocalDateTimeText(static_cast<std::time_t>(ARecord.Saved))};
}

std::string MissingText(const std::vector<TDamageRecord>& ARecords) {
  std::int64_t sectors = 0;
  // Sectors are summed over all records: two files with 1 and 2 sectors give "2 files, 3 sectors
  // still filled with zeros".
  for (const TDamageRecord& record : ARecords) sectors += record.MissingSectors();
  return Plural(static_cast<std::int64_t>(ARecords.size()), "file", "files") + ", " +
         Plural(sectors, "sector", "sectors") + " still filled with zeros";
}
