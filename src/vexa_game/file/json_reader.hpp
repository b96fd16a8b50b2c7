#pragma once

// The game file reader's cursor over the JSON text: one forward pass with the
// lexical rules (blanks, strings, numbers, literals), the nesting limit, the chain
// of path segments down to the value being read, and the first failure with its
// path and position. Typed readers (value_readers.hpp, record_layer.hpp) drive it.
//
// Positions follow two rules: syntax failures about a character that was looked
// at but not read point at that character ("peek"), all others at the last byte
// read. Form failures raised by a record or list after its content (a missing
// key, too few elements) are placed only once that level has tried to close
// itself, which is why a failure may stay "unplaced" for a moment.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexa_game/file/buffered_tree.hpp"
#include "vexa_game/file/read_failure.hpp"

namespace vexa_game::file {

// A JSON number as the reader classifies it before any declared type sees it.
struct JsonNumber {
  enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
};

class JsonReader {
 public:
  // At most this many arrays and objects may be open at once.
  static constexpr int max_nesting = 127;
  static constexpr int end_of_text = -1;

  explicit JsonReader(std::string_view text) : text_(text) {}

  // Cursor.
  std::size_t offset() const { return offset_; }
  std::string_view text() const { return text_; }
  bool at_end() const { return offset_ >= text_.size(); }
  // The byte at the cursor, or end_of_text.
  int peek() const { return at_end() ? end_of_text : static_cast<unsigned char>(text_[offset_]); }
  void advance() { ++offset_; }
  // Skips space, tab, line feed and carriage return; returns the next byte or end_of_text.
  // Most calls stand at a value already, so that case stays inline.
  int skip_blanks() {
    if (offset_ < text_.size()) {
      const char c = text_[offset_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    }
    return skip_blank_run();
  }

  // Path segments down to the value being read.
  void push_key(std::string_view key);  // the view must outlive the segment
  void push_key_copy(std::string_view key);
  void push_index(std::size_t index);
  void push_variant(std::string_view name);
  void push_unknown();
  void pop_segment() { --depth_of_path_; }
  std::string path_text() const;

  // Nesting: enter before consuming `[` or `{` (fails at it when the limit is reached).
  bool enter_nesting();
  void leave_nesting() { --nesting_; }

  // Failures. Each returns false so that readers can `return r.fail_...`.
  bool fail_at_read(std::string message);   // position: the last byte read
  bool fail_at_peek(std::string message);   // position: the character looked at
  bool fail_unplaced(std::string message);  // position: set later by place_failure
  // Gives an unplaced failure the current offset; placed failures keep theirs.
  void place_failure();
  bool failure_is_unplaced() const { return failed_ && !placed_; }
  bool failed() const { return failed_; }
  ReadFailure failure() const;

  // Lexical readers; each consumes what it reads and returns false on failure.
  // At an opening quote: reads and decodes the string. The view points into the
  // text when the string holds no escape, else into `scratch`.
  bool read_string(std::string_view& out, std::string& scratch);
  // At `-` or a digit.
  bool read_number(JsonNumber& out);
  // After the first letter of true/false/null was consumed: the remaining letters.
  bool read_literal_rest(std::string_view rest);
  // Skips blanks and consumes a colon.
  bool read_colon();
  // At a value that the declared type refuses: reads it and fails with the
  // invalid-type message naming it ("expected value" for a character that starts no value).
  bool fail_invalid_type(std::string_view expected);
  // The describing part of the above, for a scalar already read.
  static std::string describe_number(const JsonNumber& number);

  // The reusable text buffer for keys and refused strings.
  std::string& key_scratch() { return key_scratch_; }
  // The buffer of the tagged record being read; one suffices because tagged
  // records nest only inside their own buffered value.
  BufferedValue& tagged_buffer() { return tagged_buffer_; }

 private:
  struct Segment {
    enum class Kind : std::uint8_t { key, index, variant, unknown };
    Kind kind = Kind::key;
    std::string_view text;
    std::size_t index = 0;
    std::string storage;  // kept between uses so that copies reuse its capacity
  };
  Segment& push_segment();
  int skip_blank_run();
  bool record_failure(std::string message, std::size_t position, bool placed);
  bool read_escape(std::string& out);
  bool read_unicode_escape(std::string& out);
  bool read_hex4(std::uint32_t& out);
  bool convert_float(std::size_t start, JsonNumber& out);

  std::string_view text_;
  std::size_t offset_ = 0;
  int nesting_ = 0;
  std::vector<Segment> path_;
  std::size_t depth_of_path_ = 0;
  std::string key_scratch_;
  std::string value_scratch_;
  BufferedValue tagged_buffer_;

  bool failed_ = false;
  bool placed_ = false;
  std::string failure_path_;
  std::string failure_message_;
  std::size_t failure_position_ = 0;
};

}  // namespace vexa_game::file
