#include "driver/quandrel.h"

namespace zorvel {

void quandrel() {}

}  // namespace zorvel
