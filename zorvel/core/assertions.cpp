/*
 * Reports a failed ZORVEL_ASSERT precondition on standard error as "file:line: precondition
 * failed: condition", then aborts.
 */
#include "zorvel/core/assertions.h"

#include <cstdlib>
#include <string>

#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel::macro_support {

void Assertion_Failed(const char* condition, const char* file, int line) {
  c_stdio::To_Stderr(file);
  c_stdio::To_Stderr(":" + std::to_string(line) + ": precondition failed: ");
  c_stdio::To_Stderr(condition);
  c_stdio::To_Stderr("\n");
  // Aborting keeps the function from returning, as its header declares.
  std::abort();
}

}  // namespace zorvel::macro_support
