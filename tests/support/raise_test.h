// Helpers for tests that raise: run code and take the occurrence it raised.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "zorvel/exceptions/occurrences.h"

namespace zorvel::testing {

// The occurrence that Code raised, as its handler saw it; Null_Occurrence if nothing was raised.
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

// "NAME : message" of what Code raised, or "nothing raised".
template <class Code>
std::string Outcome_Of(Code code) {
  const Exception_Occurrence x = Raised_By(code);
  if (x.Id == Null_Id) return "nothing raised";
  return std::string(Full_Name_Of(x.Id)) + " : " + std::string(x.Message());
}

}  // namespace zorvel::testing
