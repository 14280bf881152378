#include "program/quandrel.h"
#include "zorvel/driver/startup.h"

// Hands the arguments and environment to Process_Entry with quandrel as the program body.
int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, program::quandrel);
}
