// A pool of workers writing one report file: each Put_Line goes out whole, whatever the other
// workers write meanwhile, and each worker handles its own exceptions.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zorvel/zorvel.h"

using namespace zorvel;

void Report() {
  // doc: pool
  Text_File report = nullptr;
  Create(report, Text_Mode::Out_File, "report.txt");
  std::atomic<int32_t> next_item = 1;
  auto worker = [&] {
    for (int32_t item = next_item++; item <= 20; item = next_item++) {
      const std::string name = "item " + std::to_string(item);
      try {
        if (item % 7 == 0) Raise_Exception_Always(Constraint_Error, "a multiple of 7");
        Put_Line(report, name + " squared: " + std::to_string(item * item));  // one line, whole
      } catch (const Propagation& raised) {
        if (!Handles(raised, {Constraint_Error})) throw;
        Put_Line(report, name + " refused: " + Exception_Message(Current_Occurrence()));
      }
    }
  };
  std::vector<std::thread> workers;
  for (int k = 0; k < 4; ++k) workers.emplace_back(worker);
  for (std::thread& running : workers) running.join();
  Integer_Text_IO::Put(Line(report) - 1, 0);  // the report's count of lines is exact
  Put_Line(" lines in the report");
  Close(report);
  // doc: end

  Open(report, Text_Mode::In_File, "report.txt");
  int32_t refused = 0;
  while (!End_Of_File(report))
    if (Get_Line(report).find("refused: a multiple of 7") != std::string::npos) ++refused;
  Integer_Text_IO::Put(refused, 0);
  Put_Line(" refused");
  Delete(report);
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, Report);
}
