// The smallest program on the run-time: start-up through Process_Entry, one line out.
#include "zorvel/zorvel.h"

void Hello() {
  zorvel::Put_Line("hello");
}

int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, Hello);
}
