// Every fuzz target runs inside an initialised run-time, as the program's own code does.
#include "zorvel/driver/startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvel::Runtime_Init();
  return 0;
}
