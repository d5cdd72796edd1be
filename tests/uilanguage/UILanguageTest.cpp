// The interface language: locale names as language ids, the environment's
// precedence, and the "LCID" override that mirrors localised windows.

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "ParamName.h"
#include "RegistryFixture.h"
#include "StoredLcid.h"
#include "TempDir.h"
#include "platform/UILanguage.h"
#include "support/uUILanguage.h"

namespace {

using testsupport::PrintTo;
using testsupport::ScopedEnv;

// One row: a test name, the locale string passed in, and the language id expected for it.
struct LocaleCase {
  const char* name;
  const char* locale;
  std::uint16_t id;
};

class LocaleNameTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNameTest, GivesTheWindowsLanguageId) {
  // Only the conversion of the name is tested here; no environment variable is involved.
  EXPECT_EQ(platform::LanguageIdOfLocaleName(GetParam().locale), GetParam().id);
}

// The rows show the rules. The country picks the sublanguage, and bare ar gives the same id as
// ar_SA. An unlisted country gives 0x0001, the primary language with a zero sublanguage. Encoding
// suffixes, the @ modifier, a dash and letter case are all ignored. The C and POSIX locales,
// unknown names and the empty string give 0.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleNameTest,
    ::testing::Values(
        LocaleCase{"ArabicSaudiArabia", "ar_SA.UTF-8", 0x0401},
        LocaleCase{"ArabicIraq", "ar_IQ.UTF-8", 0x0801}, LocaleCase{"ArabicEgypt", "ar_EG", 0x0C01},
        LocaleCase{"ArabicWithoutCountryIsTheDefault", "ar", 0x0401},
        LocaleCase{"ArabicOfAnUnlistedCountryIsNeutral", "ar_TD.UTF-8", 0x0001},
        LocaleCase{"EnglishUS", "en_US.UTF-8", 0x0409}, LocaleCase{"EnglishUK", "en_GB", 0x0809},
        LocaleCase{"GermanAustriaWithModifier", "de_AT@euro", 0x0C07},
        LocaleCase{"BcpDashAndCase", "PT-br", 0x0416},
        LocaleCase{"HebrewHasOneSublanguage", "he_IL.UTF-8", 0x040D},
        LocaleCase{"RussianOfUkraine", "ru_UA", 0x0419}, LocaleCase{"CLocale", "C", 0},
        LocaleCase{"CUtf8", "C.UTF-8", 0}, LocaleCase{"Posix", "POSIX", 0},
        LocaleCase{"UnknownLanguage", "xx_YY", 0}, LocaleCase{"Empty", "", 0}),
    testsupport::RowName());

// The four variables a test sets, and the id both functions must return. An empty string is still
// set as a value, and the rows expect it to count as unset.
struct EnvCase {
  const char* name;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* language;
  std::uint16_t id;
};

class EnvironmentTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentTest, MessagesLocaleDecides) {
  const EnvCase& c = GetParam();
  // All four variables are set in every row, so the result never depends on the caller's
  // environment. Each one gets its old value back when the test ends.
  ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang),
      language("LANGUAGE", c.language);
  // The platform function and GetUILanguage must agree for every row.
  EXPECT_EQ(platform::ThreadUILanguage(), c.id);
  EXPECT_EQ(GetUILanguage(), c.id);
}

// The precedence is LC_ALL first, then LC_MESSAGES, then LANG. A LANGUAGE list takes its first
// entry ahead of LANG, but not when the locale is C. 1025 is 0x0401, the same id as ar_SA in the
// table above.
INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentTest,
                         ::testing::Values(EnvCase{.name = "LangAlone",
                                                   .lcAll = "",
                                                   .lcMessages = "",
                                                   .lang = "ar_SA.UTF-8",
                                                   .language = "",
                                                   .id = 1025},
                                           EnvCase{.name = "LcMessagesBeforeLang",
                                                   .lcAll = "",
                                                   .lcMessages = "de_DE.UTF-8",
                                                   .lang = "ar_SA.UTF-8",
                                                   .language = "",
                                                   .id = 0x0407},
                                           EnvCase{.name = "LcAllBeforeAll",
                                                   .lcAll = "fr_CA.UTF-8",
                                                   .lcMessages = "de_DE.UTF-8",
                                                   .lang = "ar_SA.UTF-8",
                                                   .language = "",
                                                   .id = 0x0C0C},
                                           EnvCase{.name = "LanguageListChoosesFirst",
                                                   .lcAll = "",
                                                   .lcMessages = "",
                                                   .lang = "en_US.UTF-8",
                                                   .language = "ar_SA:en",
                                                   .id = 1025},
                                           EnvCase{.name = "LanguageListIgnoredInTheCLocale",
                                                   .lcAll = "C",
                                                   .lcMessages = "",
                                                   .lang = "",
                                                   .language = "ar_SA",
                                                   .id = 0},
                                           EnvCase{.name = "NothingSet",
                                                   .lcAll = "",
                                                   .lcMessages = "",
                                                   .lang = "",
                                                   .language = "",
                                                   .id = 0}),
                         testsupport::RowName());

using regtest::StoredLcid;

// One row: whether the product key exists, the LCID value stored in it, LANG, whether the window
// should be mirrored, and the report texts expected.
struct LayoutCase {
  const char* name;
  bool keyExists;
  StoredLcid lcid;
  const char* lang;
  bool mirrored;
  std::vector<std::string> logged;  // texts of the silent reports
};

class LayoutTest : public regtest::RegistryFixture,
                   public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, OnlyLanguage1025Mirrors) {
  const LayoutCase& c = GetParam();
  // Every other locale variable is emptied, so only LANG and the stored LCID decide the outcome.
  ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", ""), lang("LANG", c.lang),
      language("LANGUAGE", "");
  // When keyExists is false, the product key is never created, which is different from a key with
  // no LCID value.
  if (c.keyExists) {
    regtest::StoreLcid(c.lcid);
  }
  // Both the layout and the reports are checked, so a row that mirrors correctly but reports
  // something unexpected still fails.
  EXPECT_EQ(FormIsRightToLeft(), c.mirrored);
  EXPECT_EQ(ReportedTexts(), c.logged);
}

// Across the rows, an integer 1025 mirrors even under an English locale. Another nonzero integer
// overrides the locale without mirroring, and 0 means no override. A missing value or a string
// value gives one report and leaves the choice to the locale. A missing key gives no report at
// all.
INSTANTIATE_TEST_SUITE_P(
    Overrides, LayoutTest,
    ::testing::Values(LayoutCase{.name = "Lcid1025WithEnglishInterface",
                                 .keyExists = true,
                                 .lcid = 1025,
                                 .lang = "en_US.UTF-8",
                                 .mirrored = true,
                                 .logged = {}},
                      LayoutCase{.name = "LcidAbsentAndArabicInterface",
                                 .keyExists = true,
                                 .lcid = {},
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {" r.03004_int"}},
                      LayoutCase{.name = "LcidAbsentAndEnglishInterface",
                                 .keyExists = true,
                                 .lcid = {},
                                 .lang = "en_US.UTF-8",
                                 .mirrored = false,
                                 .logged = {" r.03004_int"}},
                      LayoutCase{.name = "Lcid0801IsAnotherArabicAndDoesNotMirror",
                                 .keyExists = true,
                                 .lcid = 0x0801,
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = false,
                                 .logged = {}},
                      LayoutCase{.name = "LcidZeroMeansNoOverride",
                                 .keyExists = true,
                                 .lcid = 0,
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {}},
                      LayoutCase{.name = "LcidAsStringIsLoggedAndTheLocaleDecides",
                                 .keyExists = true,
                                 .lcid = std::string("1025"),
                                 .lang = "en_US.UTF-8",
                                 .mirrored = false,
                                 .logged = {" r.03004_int"}},
                      LayoutCase{.name = "LcidAsStringWithArabicInterface",
                                 .keyExists = true,
                                 .lcid = std::string("0"),
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {" r.03004_int"}},
                      LayoutCase{.name = "NoProductKeyIsNoOverrideAndNoReport",
                                 .keyExists = false,
                                 .lcid = {},
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {}}),
    testsupport::RowName());

}  // namespace
