/*
 * Keeps library-level objects on an intrusive singly linked list with the newest at the head, and
 * hooks their finalisation into the end of the run once start-up calls
 * Finalization_Implementation_Init.
 */
#include "zorvel/core/finalization.h"

#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/internal/first_failure.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

Final_List Global_Final_List;

namespace {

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
  First_Failure failure;
  for (Finalizable* object = head_; object != nullptr;) {
    // Taken before Finalize runs, so the walk does not rely on the object's link afterwards.
    Finalizable* next = Next(*object);  // read before the call
    failure.Run([object] { object->Finalize(); });
    object = next;
  }
  if (failure.Failed()) Raise_From_Finalize(failure.Kept());
}

void Finalization_Implementation_Init() {
  Soft_Links.Finalize_Global_List = Finalize_Global_List;
}

}  // namespace zorvel
