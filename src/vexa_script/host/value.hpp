#pragma once
// The values that scripts and script APIs exchange.

#include <string>
#include <variant>
#include <vector>

namespace vexa_script {

struct Nil {
  bool operator==(const Nil&) const = default;
};

// Script vectors are three 32-bit floats.
struct Vector {
  float x = 0;
  float y = 0;
  float z = 0;
  bool operator==(const Vector&) const = default;
};

struct Value;
using List = std::vector<Value>;

// Variant order is the value's tag: Nil, Number, Bool, Str, Vector, List.
struct Value {
  std::variant<Nil, double, bool, std::string, Vector, List> data;

  Value() = default;
  Value(Nil) {}
  Value(double number) : data(number) {}
  Value(bool flag) : data(flag) {}
  Value(std::string text) : data(std::move(text)) {}
  Value(const char* text) : data(std::string(text)) {}
  Value(Vector vector) : data(vector) {}
  Value(List list) : data(std::move(list)) {}

  bool is_nil() const { return std::holds_alternative<Nil>(data); }
  const double* number() const { return std::get_if<double>(&data); }
  const bool* boolean() const { return std::get_if<bool>(&data); }
  const std::string* text() const { return std::get_if<std::string>(&data); }
  const Vector* vector() const { return std::get_if<Vector>(&data); }
  const List* list() const { return std::get_if<List>(&data); }

  bool operator==(const Value&) const = default;
};

}  // namespace vexa_script
