// The program's own logic.
#pragma once

namespace program {

// Asks on the current output for an integer in 1 .. 5, reads one integer literal from the
// current input and echoes it right-aligned in Default_Width columns. It handles nothing: a
// value outside 1 .. 5 raises Constraint_Error "quandrel:9 range check failed", and the
// exceptions of the input and output pass through.
void quandrel();

}  // namespace program
