/*
 * Builds the Russian text for authors from the error's kind, adding the detail or the step limit
 * where that kind carries one.
 */
#include "vexa_script/host/script_error.hpp"

namespace vexa_script {

std::string ScriptError::message() const {
  switch (kind) {
    case Kind::Compile:
      return "ошибка в тексте скрипта: " + detail;
    case Kind::Runtime:
      return "ошибка выполнения скрипта: " + detail;
    case Kind::StepLimit:
      return "скрипт остановлен: превышен лимит шагов " + std::to_string(step_limit);
    case Kind::Memory:
      return "скрипт остановлен: превышен лимит памяти";
    case Kind::Create:
      return "не удалось создать виртуальную машину скриптов";
  }
  // Reached only for a kind outside the enumerators.
  return {};
}

}  // namespace vexa_script
