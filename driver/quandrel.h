// The program's own logic.
#pragma once

namespace zorvel {

void quandrel();

}  // namespace zorvel
