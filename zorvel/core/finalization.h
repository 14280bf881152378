// Library-level objects finalised at the end of the run, newest first.
#pragma once

#include <new>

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

// An object on a finalisation list. Attaching puts it at the head of the list.
class Finalizable {
 public:
  virtual void Finalize() = 0;

 protected:
  ~Finalizable() = default;

 private:
  friend class Final_List;
  Finalizable* next_ = nullptr;
};

class Final_List {
 public:
  void Attach(Finalizable& object);
  bool Empty() const { return head_ == nullptr; }

  // Finalises every object from the head. When one raises, the rest are still finalised (their
  // exceptions swallowed) and Program_Error is raised with the first one's message, or with
  // "exception NAME raised during finalization" when that message is empty.
  void Finalize_List();

  static Finalizable* Next(const Finalizable& object) { return object.next_; }

 private:
  Finalizable* head_ = nullptr;
};

extern Final_List Global_Final_List;

// Program_Error for kept, the first exception that a finalisation raised: with kept's message,
// or "exception NAME raised during finalization" when that is empty.
[[noreturn]] void Raise_From_Finalize(const Exception_Occurrence& kept);

// Start-up's Finalization_Implementation step: from here on the end of the run finalises
// Global_Final_List.
void Finalization_Implementation_Init();

}  // namespace zorvel
