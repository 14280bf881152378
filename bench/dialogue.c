/* The same dialogue as quandrel, written with the C library alone: the peer of the
   whole-program benchmark. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  int number;
  setvbuf(stdout, NULL, _IONBF, 0);
  fputs(" please enter an integer in the range 1 to 5 ", stdout);
  if (scanf("%d", &number) != 1) {
    fputs("\nraised ADA.IO_EXCEPTIONS.DATA_ERROR : a-tiinio:89 instantiated at a-inteio:18\n",
          stderr);
    return 1;
  }
  if (number < 1 || number > 5) {
    fputs("\n", stdout);
    fputs("\nraised CONSTRAINT_ERROR : quandrel:9 range check failed\n", stderr);
    return 1;
  }
  printf("\n you entered: %11d\n", number);
  return 0;
}
