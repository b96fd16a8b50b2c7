#pragma once
// A script host for tests: scripts hand values to the test through the host
// function report(...), and every case is judged on the reported text.

#include <gtest/gtest.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "vexa_script/host/script_host.hpp"

namespace vexa_script::testing {

// "report" records its arguments; "fail" answers its first argument as an error
// text; "give" answers the value the test put in `next_answer`.
struct ReportingApi : HostApi {
  std::vector<List>* reports = nullptr;
  Value* next_answer = nullptr;
  std::vector<std::string> functions() const override { return {"report", "fail", "give"}; }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value> arguments) override {
    switch (index) {
      case 0:
        reports->emplace_back(arguments.begin(), arguments.end());
        return std::expected<Value, std::string>(std::in_place);
      case 1:
        return std::unexpected(arguments.empty() || !arguments[0].text() ? std::string("failed")
                                                                         : *arguments[0].text());
      default:
        return *next_answer;
    }
  }
};

inline std::string number_text(double number) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return std::string(text, end);
}

// Values as one line: numbers shortest, strings bare, lists in brackets.
inline std::string describe(const Value& value) {
  if (value.is_nil()) return "nil";
  if (const double* number = value.number()) return number_text(*number);
  if (const bool* flag = value.boolean()) return *flag ? "true" : "false";
  if (const std::string* text = value.text()) return *text;
  if (const Vector* vector = value.vector()) {
    return "<" + number_text(vector->x) + ", " + number_text(vector->y) + ", " + number_text(vector->z) + ">";
  }
  std::string text = "[";
  for (const Value& item : *value.list()) text += (text.size() > 1 ? ", " : "") + describe(item);
  return text + "]";
}

inline std::string describe(const List& values) {
  std::string text;
  for (const Value& value : values) text += (text.empty() ? "" : " | ") + describe(value);
  return text;
}

struct Harness {
  std::vector<List> reports;
  Value next_answer;
  std::unique_ptr<ScriptHost> host;

  explicit Harness(uint64_t step_limit = default_step_limit, uint64_t memory_limit = default_memory_limit) {
    ReportingApi api;
    api.reports = &reports;
    api.next_answer = &next_answer;
    auto created = ScriptHost::create(step_limit, memory_limit, api);
    if (created) host = std::make_unique<ScriptHost>(std::move(*created));
  }

  // Loads the chunk; the answer is what it reported (joined by "; ") or "error: " + the message.
  std::string run(std::string_view source, std::string_view name = "test") {
    reports.clear();
    auto loaded = host->load(name, source);
    if (!loaded) return "error: " + loaded.error().message();
    return joined();
  }

  std::string joined() const {
    std::string text;
    for (const List& report : reports) text += (text.empty() ? "" : "; ") + describe(report);
    return text;
  }
};

// One behaviour's table: each row is a chunk and what it must report. An
// expected text starting with "error: " only needs to appear in the outcome.
struct ScriptCase {
  const char* name;
  const char* source;
  std::string expected;
};

template <size_t count>
void expect_cases(const ScriptCase (&cases)[count]) {
  Harness harness;
  for (const ScriptCase& c : cases) {
    const std::string outcome = harness.run(c.source);
    if (c.expected.starts_with("error: ")) {
      EXPECT_NE(outcome.find(c.expected.substr(7)), std::string::npos) << c.name << ": " << outcome;
      EXPECT_TRUE(outcome.starts_with("error: ")) << c.name << ": " << outcome;
    } else {
      EXPECT_EQ(outcome, c.expected) << c.name;
    }
  }
}

}  // namespace vexa_script::testing
