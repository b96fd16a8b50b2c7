#pragma once
// A table of addresses and what each must give, walked the same way for the
// game-server and the hub address parsers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>

namespace vexa_client::testing {

struct AddressRow {
  const char* name;
  std::string address;
  std::string outcome;  // the whole outcome of an accepted address, or the refusal text's beginning
};

// `outcome` renders an address's parse as one text (its parts, or the error
// text). A row whose expected outcome is `refused` passes with any error
// text beginning with it; every other row must match whole.
template <class Outcome>
void expect_rows(std::span<const AddressRow> rows, const std::string& refused, Outcome outcome) {
  for (const AddressRow& row : rows) {
    const std::string got = outcome(row.address);
    if (row.outcome == refused) {
      EXPECT_THAT(got, ::testing::StartsWith(refused)) << row.name;
    } else {
      EXPECT_EQ(got, row.outcome) << row.name;
    }
  }
}

}  // namespace vexa_client::testing
