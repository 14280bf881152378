// Asks a yes-or-no question and takes the answer from one keystroke, without Enter: y or n in
// either case; other keys are passed over. Exits with 0 for yes and 2 for no, so that a shell
// script can branch on the answer (1 stays the status of a failed run, such as Ctrl-D).
#include "zorvel/driver/startup.h"
#include "zorvel/textio/immediate_input.h"
#include "zorvel/textio/text_output.h"

namespace {

void Ask() {
  using namespace zorvel;
  Put("Continue? [y/n] ");
  for (;;) {
    const char key = Get_Immediate();
    if (key == 'y' || key == 'Y') {
      Put_Line("yes");
      return;
    }
    if (key == 'n' || key == 'N') {
      Put_Line("no");
      Set_Exit_Status(2);
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, Ask);
}
