// The unit tests run inside an initialised run-time, as the program's own code does.
#include <gtest/gtest.h>

#include "zorvel/driver/startup.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorvel::Initialize_Platform();
  zorvel::Runtime_Init();
  return RUN_ALL_TESTS();
}
