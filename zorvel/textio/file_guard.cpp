#include "zorvel/textio/file_guard.h"

#include <exception>

#include "zorvel/exceptions/internal/first_failure.h"
#include "zorvel/exceptions/last_chance.h"

namespace zorvel {

namespace {

// As at the end of the run: Program_Error with the failure's message, which nothing can handle.
[[noreturn]] void Report_Failed_Close() {
  try {
    Raise_From_Finalize(Current_Occurrence());
  } catch (...) {
    Report_Unhandled_Exception();
  }
}

}  // namespace

File_Guard::File_Guard(Text_File& file) noexcept
    : file_(file), exceptions_in_flight_(std::uncaught_exceptions()) {}

File_Guard::~File_Guard() {
  if (file_ == nullptr) return;
  try {
    Close(file_);
  } catch (...) {
    if (std::uncaught_exceptions() > exceptions_in_flight_) return;
    Report_Failed_Close();
  }
}

}  // namespace zorvel
