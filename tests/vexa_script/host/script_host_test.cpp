// The script host: error texts, the conversion of machine results, values on
// their way out, the typed API lookup, and the start-up self-test.

#include <gtest/gtest.h>

#include <cstring>

#include "script_harness.hpp"
#include "vexa_script/host/outgoing.hpp"
#include "vexa_script/host/utf8_lossy.hpp"
#include "vexa_script/self_check.hpp"

namespace vexa_script {
namespace {

using testing::Harness;

// Returns a malloc'd, NUL-terminated copy of text, the form in which these cases hand a message to
// ScriptHost::result.
char* machine_text(const char* text) {
  auto* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// Each kind has a fixed prefix, followed by the detail where there is one. The steps kind includes
// the limit it was given; memory and create carry no detail.
TEST(ScriptHost, ErrorTexts) {
  struct Case {
    const char* name;
    ScriptError error;
    const char* expected;
  } cases[] = {
      {"compile", ScriptError::compile("rules:1: oops"), "ошибка в тексте скрипта: rules:1: oops"},
      {"runtime", ScriptError::runtime("boom"), "ошибка выполнения скрипта: boom"},
      {"steps", ScriptError::steps(200000), "скрипт остановлен: превышен лимит шагов 200000"},
      {"memory", ScriptError::memory(), "скрипт остановлен: превышен лимит памяти"},
      {"create", ScriptError::create(), "не удалось создать виртуальную машину скриптов"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.expected) << c.name;
}

// result(limit, code, text) maps codes as follows: 0 and 5 succeed, 1 is compile, 2 is runtime, 3
// is steps, 4 is memory, and any other code is runtime. Only the first line of the text survives,
// with a carriage return before the line feed removed. Invalid UTF-8 becomes U+FFFD.
TEST(ScriptHost, ResultConversion) {
  struct Case {
    const char* name;
    int code;
    const char* text;  // null: no text
    std::optional<ScriptError> expected;
  } cases[] = {
      {"success", 0, nullptr, std::nullopt},
      {"no such function is success", 5, nullptr, std::nullopt},
      {"compile keeps the first line", 1, "x:1: first\nsecond", ScriptError::compile("x:1: first")},
      {"carriage return before the line feed goes", 2, "boom\r\nmore", ScriptError::runtime("boom")},
      {"trailing CR LF goes", 2, "boom\r\n", ScriptError::runtime("boom")},
      {"step limit carries the host's limit", 3, nullptr, ScriptError::steps(77)},
      {"memory", 4, nullptr, ScriptError::memory()},
      {"unknown code is a runtime error", 9, "odd", ScriptError::runtime("odd")},
      {"runtime without text", 2, nullptr, ScriptError::runtime("")},
      {"invalid UTF-8 is replaced", 2, "bad \xff byte", ScriptError::runtime("bad \xEF\xBF\xBD byte")},
  };
  for (const Case& c : cases) {
    // The 77 passed here is the host's step limit, which is why the step-limit case expects
    // ScriptError::steps(77).
    const auto result = ScriptHost::result(77, c.code, c.text ? machine_text(c.text) : nullptr);
    if (c.expected) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), *c.expected) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name;
    }
  }
}

// One chunk defines four functions, and each is called in turn on the same harness. With level 0,
// error() adds no position, so multi and crlf keep their bare text.
TEST(ScriptHost, ScriptErrorsReachTheHostByKind) {
  Harness harness;
  // The '\0' escapes put zero bytes in the script strings. The expected texts show each zero
  // turned into a space, and a host error raised through fail gets the "events:1:" position.
  const auto reference = harness.host->load(
      "events",
      "function multi() error('line one\\nline two', 0) end function crlf() error('crlf\\r\\n', 0) end "
      "function host() fail('with\\0zero') end function caught() report(pcall(fail, 'a\\0b')) end");
  ASSERT_TRUE(reference);
  struct Case {
    const char* name;
    const char* function;
    std::expected<bool, ScriptError> expected;
  } cases[] = {
      {"multi-line message keeps its first line", "multi", std::unexpected(ScriptError::runtime("line one"))},
      {"CR LF ending is dropped", "crlf", std::unexpected(ScriptError::runtime("crlf"))},
      {"host error with a zero byte", "host", std::unexpected(ScriptError::runtime("events:1: with zero"))},
      {"caught host error", "caught", true},
  };
  // call_event answers expected<bool, ScriptError>. For caught it is true: the function ran and
  // pcall absorbed the host error.
  for (const Case& c : cases) EXPECT_EQ(harness.host->call_event(*reference, c.function, {}), c.expected) << c.name;
  // Only caught reports. pcall's false is followed by the message, whose zero byte appears as a
  // space.
  EXPECT_EQ(harness.joined(), "false | a b");
}

// raw() flattens one level. The nested List arrives as a nil item, the vector keeps its
// components, and true is read back as number 1.0.
TEST(ScriptHost, OutgoingKeepsListsOneLevelDeep) {
  Outgoing outgoing;
  const RawValue raw = outgoing.raw(Value(List{1.0, "two", List{3.0}, Vector{1, 2, 3}, true}));
  ASSERT_EQ(raw.type, VEXA_VALUE_LIST);
  ASSERT_EQ(raw.count, 5u);
  EXPECT_EQ(raw.items[0].type, VEXA_VALUE_NUMBER);
  EXPECT_EQ(std::string(raw.items[1].text, raw.items[1].length), "two");
  EXPECT_EQ(raw.items[2].type, VEXA_VALUE_NIL);
  EXPECT_EQ(raw.items[3].type, VEXA_VALUE_VECTOR);
  EXPECT_EQ(raw.items[3].z, 3.0);
  EXPECT_EQ(raw.items[4].number, 1.0);
  // Earlier values stay valid while more are added.
  const char* first_text = raw.items[1].text;
  // A hundred more 50-byte texts make Outgoing's storage grow. first_text must still point at
  // "two", so earlier values may not move.
  for (int i = 0; i < 100; ++i) outgoing.raw(Value(std::string(50, 'x')));
  EXPECT_EQ(std::string(first_text, 3), "two");
}

// "outer" runs another chunk before it reads its own arguments; that chunk
// calls "inner" with more arguments than "outer" had.
struct NestingApi : HostApi {
  // Set after create, through api<NestingApi>(), because the API object is handed to the host when
  // the host is built.
  ScriptHost* host = nullptr;
  int32_t nested_chunk = 0;
  std::vector<std::string> functions() const override { return {"outer", "inner"}; }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value> arguments) override {
    // inner answers how many arguments it got; go passes 8.
    if (index == 1) return std::expected<Value, std::string>(std::in_place, static_cast<double>(arguments.size()));
    // The nested run happens before outer touches its own span. The span must therefore still hold
    // outer's single argument after the machine has handled inner's eight.
    const auto nested = host->call_event(nested_chunk, "go", {});
    // Fails if the nested call errored, answered false, or outer received no argument.
    if (!nested || !*nested || arguments.empty()) return std::unexpected(std::string("nested call failed"));
    return arguments[0];
  }
};

TEST(ScriptHost, ArgumentsSurviveANestedDispatch) {
  auto created = ScriptHost::create(default_step_limit, default_memory_limit, NestingApi{});
  ASSERT_TRUE(created);
  ScriptHost& host = *created;
  auto& api = *host.api<NestingApi>();
  api.host = &host;
  const auto nested = host.load("nested", "function go() inner(1, 2, 3, 4, 5, 6, 7, 8) end");
  // run asserts that outer hands back its own first argument unchanged.
  const auto main = host.load("main", "function run() assert(outer('kept from the outer call') == "
                                      "'kept from the outer call') end");
  ASSERT_TRUE(nested && main);
  api.nested_chunk = *nested;
  const auto ran = host.call_event(*main, "run", {});
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_TRUE(*ran);
}

// "spend" runs a chunk that loops forever and answers its failure as an error
// text, as an API that calls back into the machine would; "odd" throws
// something that is not a standard exception.
struct SpendingApi : HostApi {
  // Filled in after create, as in NestingApi, so the host function can call back into the same
  // machine.
  ScriptHost* host = nullptr;
  int32_t spinning_chunk = 0;
  std::vector<std::string> functions() const override { return {"spend", "odd"}; }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value>) override {
    // A thrown int is not a std::exception, so it tests the host's catch of any type.
    if (index == 1) throw 42;
    // spin never returns on its own, so this nested run ends only when the step budget is
    // exhausted. Its message is then returned as the host error text.
    const auto nested = host->call_event(spinning_chunk, "spin", {});
    if (!nested) return std::unexpected(nested.error().message());
    return std::expected<Value, std::string>(std::in_place);
  }
};

TEST(ScriptHost, NestedRunSpendingTheBudgetEndsTheOuterRunAtTheStepLimit) {
  auto created = ScriptHost::create(default_step_limit, default_memory_limit, SpendingApi{});
  ASSERT_TRUE(created);
  ScriptHost& host = *created;
  auto& api = *host.api<SpendingApi>();
  api.host = &host;
  const auto spinning = host.load("spinning", "function spin() while true do end end");
  // run wraps spend in pcall, yet the outer call still fails with StepLimit. Running out of steps
  // is not something pcall can absorb.
  const auto main = host.load("main", "function run() pcall(spend) end function odd_call() return pcall(odd) end "
                                      "function throws() odd() end");
  ASSERT_TRUE(spinning && main);
  api.spinning_chunk = *spinning;
  const auto ran = host.call_event(*main, "run", {});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().kind, ScriptError::Kind::StepLimit) << ran.error().message();
  // A throw of anything is a failed host call the script sees as an error.
  const auto odd = host.call_event(*main, "throws", {});
  ASSERT_FALSE(odd);
  EXPECT_NE(odd.error().message().find("host function failed"), std::string::npos) << odd.error().message();
  // odd_call catches the same failure with pcall, so the event itself succeeds.
  EXPECT_TRUE(host.call_event(*main, "odd_call", {}).has_value());
}

// An API with no functions that is never given to the Harness; it serves as the mismatching type
// and as the API for the create failure.
struct OtherApi : HostApi {
  std::vector<std::string> functions() const override { return {}; }
  std::expected<Value, std::string> call(uint32_t, std::span<const Value>) override {
    return std::unexpected(std::string("none"));
  }
};

// api<T>() answers a pointer only when the host's API object is of type T, and null otherwise.
TEST(ScriptHost, ApiLookupByType) {
  Harness harness;
  EXPECT_NE(harness.host->api<testing::ReportingApi>(), nullptr);
  EXPECT_EQ(harness.host->api<OtherApi>(), nullptr);
}

// A host function named like a library replaces that library for scripts.
struct ShadowingApi : HostApi {
  // "math" at index 0 is registered as a host function in place of the library table.
  std::vector<std::string> functions() const override { return {"math", "report"}; }
  std::expected<Value, std::string> call(uint32_t index, std::span<const Value>) override {
    if (index == 0) return std::expected<Value, std::string>(std::in_place, 7.0);
    return std::unexpected(std::string("reported"));
  }
};

TEST(ScriptHost, HostFunctionMayShadowALibrary) {
  auto created = ScriptHost::create(default_step_limit, default_memory_limit, ShadowingApi{});
  ASSERT_TRUE(created);
  // math() answers 7 while string.upper still works, so only the shadowed name is replaced.
  const auto chunk = created->load("shadow", "assert(math() == 7) assert(string.upper('a') == 'A')");
  EXPECT_TRUE(chunk) << chunk.error().message();
}

TEST(ScriptHost, MachineThatCannotBeBuiltIsCreateError) {
  // A 1024-byte memory limit is too small to build a machine, so create fails with the create
  // error.
  auto created = ScriptHost::create(1000, 1024, OtherApi{});
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), ScriptError::create());
}

// Each byte that cannot start or continue a valid sequence becomes one U+FFFD. The overlong C0 AF
// gives two and the surrogate ED A0 80 gives three, while the truncated E2 82 at the end gives
// one.
TEST(ScriptHost, Utf8LossyDecoding) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {"valid text stays", "мир ✓ 𝄞", "мир ✓ 𝄞"},
      {"stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
      {"truncated sequence at the end", "a\xE2\x82", "a\xEF\xBF\xBD"},
      {"overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.name;
}

// Each Setup overrides one part of the self-test, and nullopt means it passed. The sources fail
// one check after another: hello must call remember with double's answer, bad must call refuse,
// and spin must loop until stopped. A spin that raises an error also counts as not stopped.
TEST(SelfCheck, PassesAndNamesEachFailure) {
  struct Case {
    const char* name;
    self_check::Setup setup;
    std::optional<std::string> expected;
  } cases[] = {
      {"working engine", {}, std::nullopt},
      {"machine cannot be created", {.memory_limit = 1024}, "не удалось создать виртуальную машину скриптов"},
      {"chunk does not compile", {.source = "function hello("}, std::nullopt},
      {"wrong result", {.source = "function hello(n) remember(n) end"}, "неожиданный результат Some(21.0)"},
      {"host error lost",
       {.source = "function hello(n) remember(double(n)) end function bad() end"},
       "ошибка из функции движка не дошла до хоста"},
      {"loop not stopped",
       {.source = "function hello(n) remember(double(n)) end function bad() refuse() end function spin() end"},
       "бесконечный цикл не прерван"},
      {"loop that errors instead",
       {.source =
            "function hello(n) remember(double(n)) end function bad() refuse() end function spin() error('x') end"},
       "бесконечный цикл не прерван"},
  };
  for (const Case& c : cases) {
    const auto failure = self_check::run(c.setup);
    // The compile message carries a position after "self-check:1:", so only its prefix is checked
    // and this row's expected field is not used.
    if (std::string_view(c.name) == "chunk does not compile") {
      ASSERT_TRUE(failure);
      EXPECT_TRUE(failure->starts_with("ошибка в тексте скрипта: self-check:1:")) << *failure;
      continue;
    }
    EXPECT_EQ(failure, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vexa_script
