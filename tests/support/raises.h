// Expecting a raise of the system in a test.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "exceptions/occurrences.h"

namespace zorvel::testing {

// Runs Body and expects it to raise the exception Id with Message.
template <class Body>
void Expect_Raise(Body body, Exception_Id id, std::string_view message) {
  try {
    body();
    ADD_FAILURE() << "nothing was raised";
  } catch (const Propagation& raised) {
    if (!Handles(raised, {All_Others})) throw;
    EXPECT_EQ(EId_To_String(Current_Occurrence().Id), EId_To_String(id));
    EXPECT_EQ(Current_Occurrence().Message(), message);
  }
}

}  // namespace zorvel::testing
