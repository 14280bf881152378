/* Runs programs alternately with a file as standard input and reports, for each, the median
   wall time and the peak resident set. It is small and static, so that the fork that starts each
   run does not add its own memory to the peak that the kernel reports for the child.

   The peak is read from the child's own status (VmHWM) at the moment it exits, stopped there
   through ptrace, in runs of their own after the timed ones. The kernel's ru_maxrss is not
   exact: it adds up counters that each processor folds in only every 32 pages, so it misses up
   to 128 KB per counter and moves in steps of 128 KB (a program that touches 16 more pages may
   report the same peak or 128 KB more, and the same program reported 664 or 728 KB according to
   how its file had been cached). Where ptrace is refused, ru_maxrss is reported instead.
   Usage: run_measure INPUT RUNS PROGRAM... */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { Peak_Runs = 5 };

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static pid_t start(const char* input, const char* program, int traced) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (traced) ptrace(PTRACE_TRACEME, 0, NULL, NULL); /* refused: the run is simply untraced */
    execl(program, program, (char*)NULL);
    _exit(127);
  }
  return pid;
}

static int succeeded(const char* program, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
  fprintf(stderr, "%s failed\n", program);
  return 0;
}

/* VmHWM of a process, in KB; 0 where it cannot be read. */
static long high_water(pid_t pid) {
  char path[64], line[256];
  long kilobytes = 0;
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return 0;
  while (fgets(line, sizeof line, status) != NULL)
    if (strncmp(line, "VmHWM:", 6) == 0) kilobytes = atol(line + 6);
  fclose(status);
  return kilobytes;
}

/* One traced run: its peak as the process exits, or ru_maxrss where it was not traced. Negative
   when the program failed. */
static long peak_of_run(const char* input, const char* program) {
  pid_t pid = start(input, program, 1);
  long peak = 0;
  int status, executed = 0;
  struct rusage usage;
  for (;;) {
    wait4(pid, &status, 0, &usage);
    if (!WIFSTOPPED(status)) break;
    int signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = high_water(pid);
      signal = 0;
    } else if (signal == SIGTRAP && !executed) { /* the stop that follows the exec */
      ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)PTRACE_O_TRACEEXIT);
      executed = 1;
      signal = 0;
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)signal); /* any other signal is delivered */
  }
  if (!succeeded(program, status)) return -1;
  return peak != 0 ? peak : usage.ru_maxrss;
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
      double begin = now();
      pid_t pid = start(input, argv[3 + p], 0);
      int status;
      waitpid(pid, &status, 0);
      times[p * runs + r] = now() - begin;
      if (!succeeded(argv[3 + p], status)) return 1;
    }
  }
  for (int r = 0; r < Peak_Runs; ++r) {
    for (int p = 0; p < programs; ++p) {
      long peak = peak_of_run(input, argv[3 + p]);
      if (peak < 0) return 1;
      if (peak > peaks[p]) peaks[p] = peak;
    }
  }
  for (int p = 0; p < programs; ++p) {
    qsort(times + p * runs, (size_t)runs, sizeof *times, by_value);
    printf("%s %.1f %ld\n", argv[3 + p], times[p * runs + runs / 2] * 1e6, peaks[p]);
  }
  return 0;
}
