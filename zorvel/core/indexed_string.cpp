/*
 * Holds the out-of-line Constraint_Error raise that Indexed calls when a view's last index would
 * pass INT32_MAX.
 */
#include "zorvel/core/indexed_string.h"

#include "zorvel/exceptions/identities.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel::detail {

void Raise_Bounds_Past_Last_Index() {
  Raise_Exception_Always(Constraint_Error, "string view ends past index 2147483647");
}

}  // namespace zorvel::detail
