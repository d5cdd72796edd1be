// Picking the product's entry out of the settings document, comparing version
// texts, and naming the downloaded installer.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ParamName.h"
#include "launcher/InstallerName.h"
#include "launcher/SettingsDocument.h"

namespace {

using launcher::ESettingsFormatError;
using launcher::TProductEntry;
using testsupport::PrintTo;

// One row: the XML text given to ParseSettings, whether it must throw ESettingsFormatError, and
// otherwise the Version and SetupURL it must fill in; nullopt means it must return false.
struct DocumentCase {
  const char* name;
  std::string xml;
  bool formatError = false;
  std::optional<TProductEntry> expected;  // nothing: no entry matches
};

class ParseSettingsTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ParseSettingsTest, FindsTheFirstMatchingEntry) {
  const DocumentCase& c = GetParam();
  // Both fields start as "untouched" so the test can see whether ParseSettings wrote into entry;
  // after a throw, Version must still hold that value.
  TProductEntry entry{.Version = "untouched", .SetupURL = "untouched"};
  if (c.formatError) {
    EXPECT_THROW(launcher::ParseSettings(c.xml, entry), ESettingsFormatError);
    EXPECT_EQ(entry.Version, "untouched");
    return;
  }
  const bool found = launcher::ParseSettings(c.xml, entry);
  // ASSERT, so that a wrong found flag stops the row before the field checks, which would only
  // repeat the failure.
  ASSERT_EQ(found, c.expected.has_value());
  // With no expected entry, the fallback is the preset pair, so a false return must also leave
  // entry exactly as it was initialised above.
  const TProductEntry expected = c.expected.value_or(TProductEntry{"untouched", "untouched"});
  EXPECT_EQ(entry.Version, expected.Version);
  EXPECT_EQ(entry.SetupURL, expected.SetupURL);
}

// The external entity would put a local file's text into Version; the row expects
// ESettingsFormatError, not any value read through it.
const char* const kExternalEntity =
    "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
    "<p><x Name=\"Velmora Free\" Version=\"&e;\" SetupURL=\"u\"/></p>";
// Starting from 40 characters, each entity repeats the previous one ten times, so g would grow to
// 40 × 10^6 = 40,000,000 characters in Version; the row expects ESettingsFormatError instead.
const char* const kLaughs =
    "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
    "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
    "<p><x Name=\"Velmora Free\" Version=\"&g;\" SetupURL=\"u\"/></p>";

// The element's own name plays no part, since p, q and x all match; only its Name attribute is
// compared, ignoring letter case but not blanks. The first match is taken and later entries are
// not checked for attributes, yet the whole text must still be well formed, as BrokenAfterTheMatch
// shows. An entry before the match without Name, or a match lacking Version or SetupURL, is a
// format error; an empty attribute is not a missing one. Attribute bytes come back unchanged
// whatever encoding the declaration names.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParseSettingsTest,
    ::testing::Values(
        DocumentCase{
            .name = "MatchAfterAnotherProduct",
            .xml =
                "<r><p Name=\"Other\" Version=\"9\" SetupURL=\"o\"/>"
                "<p Name=\"Velmora Free\" Version=\"2.0.0.1\" SetupURL=\"https://s/a.bin\"/></r>",
            .expected = TProductEntry{"2.0.0.1", "https://s/a.bin"}},
        DocumentCase{.name = "NameComparedWithoutLetterCase",
                     .xml = "<r><q Name=\"vELMORA fREE\" Version=\"3\" SetupURL=\"u\"/></r>",
                     .expected = TProductEntry{"3", "u"}},
        DocumentCase{.name = "LeadingBlankDoesNotMatch",
                     .xml = "<r><q Name=\" Velmora Free\" Version=\"3\" SetupURL=\"u\"/></r>",
                     .expected = std::nullopt},
        DocumentCase{.name = "FirstMatchWins",
                     .xml = "<r><q Name=\"Velmora Free\" Version=\"1\" SetupURL=\"first\"/>"
                            "<q Name=\"velmora free\" Version=\"2\" SetupURL=\"second\"/></r>",
                     .expected = TProductEntry{"1", "first"}},
        DocumentCase{.name = "EntriesAfterTheMatchAreNotLookedAt",
                     .xml = "<r><q Name=\"Velmora Free\" Version=\"1\" SetupURL=\"u\"/><q/></r>",
                     .expected = TProductEntry{"1", "u"}},
        DocumentCase{.name = "EmptyAttributesAreNotMissing",
                     .xml = "<r><q Name=\"Velmora Free\" Version=\"\" SetupURL=\"\"/></r>",
                     .expected = TProductEntry{"", ""}},
        DocumentCase{.name = "CommentsTextAndNestedElementsAreSkipped",
                     .xml = "<r>text<!-- c --><?pi x?><q Name=\"A\" Version=\"1\" SetupURL=\"a\">"
                            "<List Lang=\"en\"><U>x</U></List></q>"
                            "<q Name=\"Velmora Free\" Version=\"5\" SetupURL=\"v\"/></r>",
                     .expected = TProductEntry{"5", "v"}},
        DocumentCase{.name = "DeclaredEncodingIsNotConsulted",
                     .xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                            "<r><q Name=\"Velmora Free\" Version=\"2\" SetupURL=\"\xC3\xA9\"/></r>",
                     .expected = TProductEntry{"2", "\xC3\xA9"}},
        DocumentCase{.name = "NoMatchingEntry",
                     .xml = "<r><q Name=\"Other\" Version=\"1\" SetupURL=\"u\"/></r>",
                     .expected = std::nullopt},
        DocumentCase{.name = "RootWithoutChildren", .xml = "<r/>", .expected = std::nullopt},
        DocumentCase{
            .name = "EntryBeforeTheMatchWithoutName",
            .xml =
                "<r><q Version=\"1\"/><q Name=\"Velmora Free\" Version=\"1\" SetupURL=\"u\"/></r>",
            .formatError = true,
            .expected = std::nullopt},
        DocumentCase{.name = "MatchWithoutVersion",
                     .xml = "<r><q Name=\"Velmora Free\" SetupURL=\"u\"/></r>",
                     .formatError = true,
                     .expected = std::nullopt},
        DocumentCase{.name = "MatchWithoutSetupURL",
                     .xml = "<r><q Name=\"Velmora Free\" Version=\"1\"/></r>",
                     .formatError = true,
                     .expected = std::nullopt},
        DocumentCase{.name = "NotWellFormed",
                     .xml = "<r><q Name=\"Velmora Free\"",
                     .formatError = true,
                     .expected = std::nullopt},
        DocumentCase{.name = "BrokenAfterTheMatch",
                     .xml = "<r><q Name=\"Velmora Free\" Version=\"1\" SetupURL=\"u\"/><bad></r>",
                     .formatError = true,
                     .expected = std::nullopt},
        DocumentCase{.name = "EmptyText", .xml = "", .formatError = true, .expected = std::nullopt},
        DocumentCase{.name = "ExternalEntityIsNeverResolved",
                     .xml = kExternalEntity,
                     .formatError = true,
                     .expected = std::nullopt},
        DocumentCase{.name = "EntityExpansionIsCapped",
                     .xml = kLaughs,
                     .formatError = true,
                     .expected = std::nullopt}),
    testsupport::RowName());

// One row: the installed and published version texts and the sign CompareVersions must return,
// where 1 means the published one is newer, 0 equal, and -1 older or unusable.
struct VersionCase {
  const char* name;
  const char* installed;
  const char* published;
  int expected;
};

class CompareVersionsTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(CompareVersionsTest, GivesTheSign) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(launcher::CompareVersions(c.installed, c.published), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CompareVersionsTest,
    ::testing::Values(
        VersionCase{"LastPartNewer", "2.0.0.0", "2.0.0.1", 1},
        VersionCase{"SecondPartDecidesBeforeLaterOnes", "2.1", "2.0.9.9", -1},
        VersionCase{"MissingPartsAreZero", "2.0", "2.0.0.0", 0},
        VersionCase{"EmptyInstalledIsAlwaysOlder", "", "0.0.0.0", 1},
        VersionCase{"BlankInstalledCountsAsEmpty", " \t\r\n", "", 1},
        VersionCase{"EmptyPublishedIsOlder", "2.0.0.0", "", -1},
        VersionCase{"BlankPublishedCountsAsEmpty", "2.0.0.0", "  ", -1},
        VersionCase{"FifthPartIsNotCompared", "2.0.0.0", "2.0.0.0.7", 0},
        VersionCase{"PartWithALetterCountsAsZero", "2.0.0.1b", "2.0.0.0", 0},
        VersionCase{"NumbersNotTexts", "2.0.0.9", "2.0.0.10", 1},
        VersionCase{"FirstPartOlder", "3.0.0.0", "2.9.9.9", -1},
        VersionCase{"OverflowingPublishedPartIsNoOffer", "2.0.0.0", "99999999999999999999.1", -1},
        VersionCase{"OverflowingInstalledPartIsNoOffer", "1.99999999999999999999999", "9.0", -1},
        VersionCase{"LargestPartStillCounts", "2.0", "18446744073709551615.0", 1},
        VersionCase{"BlankBeforeThePublishedVersionIsIgnored", "2.0", " 3.0", 1},
        VersionCase{"BlankAfterThePublishedVersionIsIgnored", "2.0", "3.0 ", 1},
        VersionCase{"BlanksAroundTheInstalledVersionAreIgnored", "\t3.0\r\n", "3.0", 0},
        VersionCase{"BlankInsideAPartStillCountsAsZero", "2.0", "3 .0", -1}),
    testsupport::RowName());

struct NameCase {
  const char* name;
  std::string url;
  std::string expected;
};

class InstallerNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(InstallerNameTest, IsTheLastPathSegmentOrTheFallback) {
  EXPECT_EQ(launcher::GetFileNameFromURL(GetParam().url), GetParam().expected);
}

// GetFileNameFromURL takes the last path segment, drops the query and fragment, and keeps percent
// escapes as written, so %2F stays in the name. It gives kFallbackInstallerName when that segment
// is empty, "." or "..", holds a backslash, is Err.log or SETTINGS.bin, or is longer than 100
// characters: 100 are kept, 101 are not.
INSTANTIATE_TEST_SUITE_P(
    Urls, InstallerNameTest,
    ::testing::Values(
        NameCase{"LastSegment", "https://s.example/download/setup.exe", "setup.exe"},
        NameCase{"QueryAndFragmentAreNotPartOfTheName", "https://s.example/d/setup.bin?v=2#x",
                 "setup.bin"},
        NameCase{"NotDecoded", "https://s.example/d/my%20setup", "my%20setup"},
        NameCase{"EncodedSlashStaysInTheName", "https://s.example/d/..%2F..%2Fbashrc",
                 "..%2F..%2Fbashrc"},
        NameCase{"EndsInASlash", "https://s.example/download/", launcher::kFallbackInstallerName},
        NameCase{"NoPath", "https://s.example", launcher::kFallbackInstallerName},
        NameCase{"DotDot", "https://s.example/d/..", launcher::kFallbackInstallerName},
        NameCase{"Dot", "https://s.example/d/.", launcher::kFallbackInstallerName},
        NameCase{"Backslash", "https://s.example/d/a\\b", launcher::kFallbackInstallerName},
        NameCase{"ErrorLog", "https://s.example/d/Err.log", launcher::kFallbackInstallerName},
        NameCase{"SettingsArchiveInOtherCase", "https://s.example/d/SETTINGS.bin",
                 launcher::kFallbackInstallerName},
        NameCase{"NotAUrl", "", launcher::kFallbackInstallerName},
        NameCase{"HundredCharactersAreKept", "https://s.example/d/" + std::string(100, 'n'),
                 std::string(100, 'n')},
        NameCase{"LongerIsTheFallback", "https://s.example/d/" + std::string(101, 'n'),
                 launcher::kFallbackInstallerName},
        NameCase{"TenThousandCharacters", "https://s.example/d/" + std::string(10000, 'n'),
                 launcher::kFallbackInstallerName}),
    testsupport::RowName());

}  // namespace

// The offer needs all of: an entry, an archive fetched now, a newer version.
struct OfferCase {
  const char* Name;
  // Facts in order: whether the product has an entry, whether the settings archive was fetched in
  // this run, the installed version, and the published version, as the row names read them.
  launcher::TUpdateFacts Facts;
  bool Offered;
};

class OffersUpdateTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OffersUpdateTest, OnlyForAFreshListingOfANewerVersion) {
  EXPECT_EQ(launcher::OffersUpdate(GetParam().Facts), GetParam().Offered);
}

// The rows match a rule that needs both flags and CompareVersions(installed, published) returning
// 1. An empty installed text still gets the offer. NotListedAndNothingInstalled, whose empty
// versions alone would compare as 1, is refused by the listed flag only. An overflowing published
// part compares as -1, so it gets no offer.
INSTANTIATE_TEST_SUITE_P(
    Offers, OffersUpdateTest,
    ::testing::Values(
        OfferCase{"NewerFetchedNow", {true, true, "2.0.0.0", "2.0.0.1"}, true},
        OfferCase{"NoMainProgramInstalled", {true, true, "", "2.0.0.0"}, true},
        OfferCase{"SameVersion", {true, true, "2.0.0.0", "2.0"}, false},
        OfferCase{"OlderPublished", {true, true, "2.0.0.1", "2.0.0.0"}, false},
        OfferCase{"NewerOnlyInTheStoredCopy", {true, false, "2.0.0.0", "3.0"}, false},
        OfferCase{"ProductNotListed", {false, true, "2.0.0.0", "3.0"}, false},
        OfferCase{"NotListedAndNothingInstalled", {false, true, "", ""}, false},
        OfferCase{"InvalidPublishedVersion", {true, true, "2.0", "99999999999999999999.1"}, false}),
    testsupport::RowName());
