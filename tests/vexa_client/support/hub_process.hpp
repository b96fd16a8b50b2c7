#pragma once
// Runs the built client program with a given environment and arguments,
// capturing its standard output and error; a handler sees each output line as
// it arrives (a test can act as the browser meanwhile).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vexa_test {

struct ProcessResult {
  int exit_code = -1;  // -1 when it had to be killed
  std::string out;
  std::string err;
};

ProcessResult run_client(const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                         const std::function<void(const std::string&)>& on_out_line = {},
                         std::chrono::milliseconds patience = std::chrono::milliseconds(20000));

}  // namespace vexa_test
