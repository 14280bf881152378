// Library-level objects finalised at the end of the run, newest first.
#pragma once

namespace zorvel {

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

// Start-up's Finalization_Implementation step: from here on the end of the run finalises
// Global_Final_List.
void Finalization_Implementation_Init();

}  // namespace zorvel
