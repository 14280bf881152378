// Traceback capture at the start of propagation.
#pragma once

namespace zorvel {

struct Exception_Occurrence;

// Fills the occurrence's Tracebacks when capture is switched on and it holds none yet.
void Call_Chain(Exception_Occurrence& x);

}  // namespace zorvel
