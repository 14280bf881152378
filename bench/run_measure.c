/* Runs programs alternately with a file as standard input and reports, for each, the median
   wall time and the peak resident set. It is small and static, so that the fork that starts each
   run does not add its own memory to the peak that the kernel reports for the child.
   Usage: run_measure INPUT RUNS PROGRAM... */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const char* input = argv[1];
  int runs = atoi(argv[2]);
  int programs = argc - 3;
  double* times = calloc((size_t)(runs * programs), sizeof *times);
  long* peaks = calloc((size_t)programs, sizeof *peaks);
  for (int r = 0; r < runs; ++r) {
    for (int p = 0; p < programs; ++p) {
      double start = now();
      pid_t pid = fork();
      if (pid == 0) {
        int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl(argv[3 + p], argv[3 + p], (char*)NULL);
        _exit(127);
      }
      int status;
      struct rusage usage;
      wait4(pid, &status, 0, &usage);
      times[p * runs + r] = now() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", argv[3 + p]);
        return 1;
      }
      if (usage.ru_maxrss > peaks[p]) peaks[p] = usage.ru_maxrss;
    }
  }
  for (int p = 0; p < programs; ++p) {
    qsort(times + p * runs, (size_t)runs, sizeof *times, by_value);
    printf("%s %.1f %ld\n", argv[3 + p], times[p * runs + runs / 2] * 1e6, peaks[p]);
  }
  return 0;
}
