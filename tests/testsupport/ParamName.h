#pragma once
// Names a parameterised test after its parameter: a row's `Name` field (or
// `name`, in tables written before the naming rule), a number as it is, the
// parts of a tuple joined by '_'. CTest then shows short names
// (Suite.Test/Row_Mode), never a dump of the parameter.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace testsupport {

template <typename TRow>
constexpr bool kIsNamedRow = requires(const TRow& ARow) {
  std::string_view(ARow.Name);
}
|| requires(const TRow& ARow) { std::string_view(ARow.name); };

template <typename TRow>
requires kIsNamedRow<TRow> std::string_view NameOf(const TRow& ARow) {
  if constexpr (requires { std::string_view(ARow.Name); })
    return ARow.Name;
  else
    return ARow.name;
}

template <typename TValue>
std::string ParamName(const TValue& AValue) {
  if constexpr (kIsNamedRow<TValue>)
    return std::string(NameOf(AValue));
  else
    return std::to_string(AValue);
}

template <typename... TParts>
std::string ParamName(const std::tuple<TParts...>& AValue) {
  std::string name;
  const auto append = [&name](const auto& APart) {
    if (!name.empty()) name += '_';
    name += ParamName(APart);
  };
  std::apply([&append](const auto&... AParts) { (append(AParts), ...); }, AValue);
  return name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct RowName {
  template <typename TParam>
  std::string operator()(const testing::TestParamInfo<TParam>& AInfo) const {
    return ParamName(AInfo.param);
  }
};

// Failure messages show a row by its name, not as a dump of its bytes.
// GoogleTest finds a printer by argument-dependent lookup, so the namespace
// that declares the rows takes this one in: `using testsupport::PrintTo;`.
template <typename TRow>
requires kIsNamedRow<TRow>
void PrintTo(const TRow& ARow, std::ostream* AOut) { *AOut << NameOf(ARow); }

}  // namespace testsupport
