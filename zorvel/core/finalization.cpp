#include "zorvel/core/finalization.h"

#include <string>

#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

Final_List Global_Final_List;

namespace {

// The rest of the list after a finalisation raised Kept.
[[noreturn]] void Raise_From_Finalize(Finalizable* rest, const Exception_Occurrence& kept) {
  for (Finalizable* object = rest; object != nullptr;) {
    Finalizable* next = Final_List::Next(*object);
    try {
      object->Finalize();
    } catch (const Propagation& raised) {
      if (!Handles(raised, {All_Others})) throw;
    }
    object = next;
  }
  if (kept.Msg_Length != 0) Raise_Exception_No_Defer(Program_Error, kept.Message());
  std::string message = "exception ";
  message += Full_Name_Of(kept.Id);
  message += " raised during finalization";
  Raise_Exception_No_Defer(Program_Error, message);
}

void Finalize_Global_List() {
  Soft_Links.Abort_Defer();
  Global_Final_List.Finalize_List();
}

}  // namespace

void Final_List::Attach(Finalizable& object) {
  object.next_ = head_;
  head_ = &object;
}

void Final_List::Finalize_List() {
  for (Finalizable* object = head_; object != nullptr;) {
    Finalizable* next = Next(*object);  // read before the call
    Exception_Occurrence kept;
    bool raised_here = false;
    try {
      object->Finalize();
    } catch (const Propagation& raised) {
      if (!Handles(raised, {All_Others})) throw;
      Save_Occurrence(kept, Current_Occurrence());
      raised_here = true;
    }
    if (raised_here) Raise_From_Finalize(next, kept);
    object = next;
  }
}

void Finalization_Implementation_Init() {
  Soft_Links.Finalize_Global_List = Finalize_Global_List;
}

}  // namespace zorvel
