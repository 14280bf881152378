/*
 * Defines Call_Chain with an empty body, so it leaves the occurrence's Tracebacks unchanged.
 */
#include "exceptions/traceback.h"

namespace zorvel {

void Call_Chain(Exception_Occurrence&) {}

}  // namespace zorvel
