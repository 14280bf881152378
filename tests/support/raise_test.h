// Helpers for tests that raise: run code and take the occurrence it raised, or what it came to as
// one line of text that a test compares with what it expects.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "zorvel/exceptions/occurrences.h"

namespace zorvel::testing {

// The occurrence that code raised, as its handler saw it; Null_Occurrence if nothing was raised.
template <class Code>
Exception_Occurrence Raised_By(Code code) {
  try {
    code();
  } catch (const Propagation& raised) {
    if (!Handles(raised, {All_Others})) throw;
    Exception_Occurrence seen;
    Save_Occurrence(seen, Current_Occurrence());
    return seen;
  }
  return Null_Occurrence;
}

// "NAME : message": the outcome of a raise of id with message.
inline std::string Raise_Of(Exception_Id id, std::string_view message) {
  return std::string(Full_Name_Of(id)) + " : " + std::string(message);
}

// What code came to: Raise_Of what it raised; when it raised nothing, the decimal image of the
// integer it returned, or "nothing raised" for code that returns nothing.
template <class Code>
std::string Outcome_Of(Code code) {
  std::string outcome = "nothing raised";
  const Exception_Occurrence x = Raised_By([&] {
    if constexpr (std::is_void_v<std::invoke_result_t<Code&>>)
      code();
    else
      outcome = std::to_string(code());
  });
  return x.Id == Null_Id ? outcome : Raise_Of(x.Id, x.Message());
}

// A row of a table of operations that must raise: what the row does, and what it raises.
struct Raise_Case {
  const char* name;
  std::function<void()> operation;
  Exception_Id id;
  const char* message;
};

}  // namespace zorvel::testing
