// Steps that must all run although some raise: the end of the run's closing of files and the
// finalisation of a list.
#pragma once

#include <new>
#include <string>

#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

// Runs steps that must all run although some raise, and keeps the first exception raised.
class First_Failure {
 public:
  // The kept occurrence is made at the first failure only: clearing one costs every run's end.
  First_Failure() {}
  ~First_Failure() {}  // an occurrence needs no destruction
  First_Failure(const First_Failure&) = delete;
  First_Failure& operator=(const First_Failure&) = delete;

  template <class Step>
  void Run(Step step) {
    try {
      step();
    } catch (const Propagation& raised) {
      if (!Handles(raised, {All_Others})) throw;
      if (failed_) return;
      Save_Occurrence(*new (&kept_) Exception_Occurrence{}, Current_Occurrence());
      failed_ = true;
    }
  }
  bool Failed() const { return failed_; }
  const Exception_Occurrence& Kept() const { return kept_; }

 private:
  bool failed_ = false;
  union {
    Exception_Occurrence kept_;
  };
};

// Program_Error for kept, the first exception that a finalisation raised: with kept's message,
// or "exception NAME raised during finalization" when that is empty. The end of the run reports
// a failed close so, and so does a file guard.
[[noreturn]] inline void Raise_From_Finalize(const Exception_Occurrence& kept) {
  if (kept.Msg_Length != 0) Raise_Exception_No_Defer(Program_Error, kept.Message());
  std::string message = "exception ";
  message += Full_Name_Of(kept.Id);
  message += " raised during finalization";
  Raise_Exception_No_Defer(Program_Error, message);
}

}  // namespace zorvel
