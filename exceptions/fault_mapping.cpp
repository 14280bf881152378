/*
 * Defines Install_Fault_Handler with an empty body, so calling it installs nothing.
 */
#include "exceptions/fault_mapping.h"

namespace zorvel {

void Install_Fault_Handler() {}

}  // namespace zorvel
