// Text files on temporary streams for the tests, standing in for opened named files: a temporary
// disk file, a pipe, /dev/full, and a stream that records each block the C library hands
// to the platform.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/posix_calls.h"
#include "tests/support/raise_test.h"
#include "tests/support/temporary_files.h"
#include "zorvel/core/heap.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/textio/internal/text_files.h"

namespace zorvel::testing {

// A copy of text and its NUL from the run-time's heap, as an opened file stores its strings.
inline String_Buffer Stored(std::string_view text) {
  return Heap_Text(text).Release();
}

// Whether file is on the list of open files.
inline bool Chained(const AFCB* file) {
  for (const AFCB* open = Open_Files; open != nullptr; open = open->next)
    if (open == file) return true;
  return false;
}

// A text file on stream, filled in and chained as an opened named file is.
inline Text_File Open_Text_File(std::FILE* stream, File_Mode mode, std::string_view name) {
  EXPECT_NE(stream, nullptr);
  auto* file = static_cast<Text_File>(Standard_Output()->AFCB_Allocate());
  file->stream = stream;
  file->name = Stored(name);
  file->form = Stored("");
  file->mode = mode;
  file->is_regular_file = c_stdio::Is_Regular_File(fileno(stream));
  file->is_text_file = true;
  file->shared_status = Shared_Status::None;
  file->access_method = 'T';
  file->self = file;
  Chain_File(file);
  return file;
}

// A text file on a fresh stream of disk: read from the start, written from empty, or appended
// to.
inline Text_File Open_Text_File(const Temp_File& disk, File_Mode mode) {
  const char* fopen_mode = mode == File_Mode::In_File       ? "r"
                           : mode == File_Mode::Append_File ? "a"
                                                            : "w";
  return Open_Text_File(std::fopen(disk.Path().c_str(), fopen_mode), mode, disk.Path());
}

// An input text file on the read end of a pipe that holds contents and is then closed.
inline Text_File Pipe_Input(std::string_view contents) {
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  EXPECT_EQ(write(ends[1], contents.data(), contents.size()),
            static_cast<ssize_t>(contents.size()));  // small contents fit the pipe
  close(ends[1]);
  return Open_Text_File(fdopen(ends[0], "r"), File_Mode::In_File, "*pipe");
}

// An unbuffered output file whose every write fails, as on a full disk.
inline Text_File Full_Output() {
  Text_File file = Open_Text_File(std::fopen("/dev/full", "w"), File_Mode::Out_File, "/dev/full");
  Make_Unbuffered(file);
  return file;
}

// Closes file without writing anything: as an input file it needs no line terminator.
inline void Close_Quietly(AFCB* file) {
  file->mode = File_Mode::In_File;
  Close(file);
}

// Closes quietly the open files on stream.
inline void Close_Quietly_On(std::FILE* stream) {
  for (AFCB* file = Open_Files; file != nullptr;) {
    AFCB* next = file->next;
    if (file->stream == stream) Close_Quietly(file);
    file = next;
  }
}

#if !defined(_WIN32)  // cookie streams are glibc's
// Output files whose every write reaches the recorder as one block (unbuffered unless asked),
// so that a test sees how many writes an operation makes and, over several files, in which
// order.
class Write_Recorder {
 public:
  struct Block {
    std::string file;  // the name the file was opened with
    std::string data;
  };

  // close_result: what the platform close of each file reports (0 success, -1 failure).
  explicit Write_Recorder(int close_result = 0) : close_result_(close_result) {}
  // Files still open on its streams are closed quietly first.
  ~Write_Recorder() {
    for (const auto& channel : channels_)
      if (!channel->closed) Close_Quietly_On(channel->stream);
  }
  Write_Recorder(const Write_Recorder&) = delete;
  Write_Recorder& operator=(const Write_Recorder&) = delete;

  // A stream whose writes are recorded under name; unbuffered: each write is one block, else
  // the C library's default buffering.
  std::FILE* Stream(const std::string& name, bool unbuffered = true) {
    channels_.push_back(std::make_unique<Channel>(Channel{this, name}));
    const cookie_io_functions_t functions = {nullptr, Record, nullptr, Close};
    std::FILE* stream = fopencookie(channels_.back().get(), "w", functions);
    if (unbuffered) std::setvbuf(stream, nullptr, _IONBF, 0);
    channels_.back()->stream = stream;
    return stream;
  }
  Text_File Open(const std::string& name = "*rec", bool unbuffered = true) {
    return Open_Text_File(Stream(name, unbuffered), File_Mode::Out_File, name);
  }

  const std::vector<Block>& Blocks() const { return blocks_; }
  std::vector<std::string> Data() const {
    std::vector<std::string> data;
    for (const Block& block : blocks_) data.push_back(block.data);
    return data;
  }
  std::string Text() const {
    std::string all;
    for (const Block& block : blocks_) all += block.data;
    return all;
  }
  int Closes() const { return closes_; }
  // From the next count + 1st block on, writes fail as on a full disk.
  void Refuse_Writes_After(int count) { writes_allowed_ = count; }

 private:
  struct Channel {
    Write_Recorder* recorder;
    std::string name;
    std::FILE* stream = nullptr;
    bool closed = false;
  };
  static ssize_t Record(void* cookie, const char* data, std::size_t size) {
    auto* channel = static_cast<Channel*>(cookie);
    Write_Recorder* recorder = channel->recorder;
    if (recorder->writes_allowed_ == 0) return 0;  // nothing written: the stream fails
    if (recorder->writes_allowed_ > 0) --recorder->writes_allowed_;
    recorder->blocks_.push_back({channel->name, std::string(data, size)});
    return static_cast<ssize_t>(size);
  }
  static int Close(void* cookie) {
    auto* channel = static_cast<Channel*>(cookie);
    channel->closed = true;
    ++channel->recorder->closes_;
    return channel->recorder->close_result_;
  }

  int close_result_;
  int closes_ = 0;
  int writes_allowed_ = -1;  // no limit
  std::vector<std::unique_ptr<Channel>> channels_;
  std::vector<Block> blocks_;
};
#endif

// Closes, quietly, every file a test left open, and makes the standard files current again.
class Text_File_Test : public ::testing::Test {
 protected:
  void TearDown() override {
    for (AFCB* file = Open_Files; file != nullptr;) {
      AFCB* next = file->next;
      if (!file->is_system_file) Close_Quietly(file);
      file = next;
    }
    Set_Input(Standard_Input());
    Set_Output(Standard_Output());
    Set_Error(Standard_Error());
  }
};

}  // namespace zorvel::testing
