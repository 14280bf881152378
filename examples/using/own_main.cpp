// Start-up by hand, in a main of the program's own.
#include "zorvel/zorvel.h"

int main() {
  zorvel::Initialize_Platform();
  zorvel::Runtime_Init();
  zorvel::Put_Line("hello");
  zorvel::Runtime_Final();  // the end of the run: every open file is closed
  return zorvel::Exit_Status;
}
