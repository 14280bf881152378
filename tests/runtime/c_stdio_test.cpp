#include "zorvel/runtime/c_stdio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zorvel::c_stdio {
namespace {

// A temporary disk file holding Text, positioned at its start.
class TemporaryFile : public ::testing::Test {
 protected:
  void Hold(const std::string& text) {
    ASSERT_TRUE(Write_Block(text.data(), text.size(), file_));
    Rewind(file_);
  }
  void TearDown() override { Close(file_); }

  Stream* file_ = std::tmpfile();
};

TEST_F(TemporaryFile, CleanEndOfFileIsNoReadError) {
  Hold("a");
  EXPECT_EQ(Getc(file_), 'a');
  EXPECT_EQ(Getc(file_), End_Of_File);
  EXPECT_TRUE(At_End(file_));
  EXPECT_FALSE(Read_Error(file_));
}

TEST_F(TemporaryFile, PushedBackByteComesFirstAlsoALineFeed) {
  Hold("ab");
  EXPECT_EQ(Getc(file_), 'a');
  EXPECT_EQ(Ungetc('\n', file_), '\n');
  EXPECT_EQ(Getc(file_), '\n');
  EXPECT_EQ(Getc(file_), 'b');
}

TEST_F(TemporaryFile, BlocksRoundTripAndTellRegularFiles) {
  Hold("0123456789");
  char block[16];
  EXPECT_EQ(Read_Block(block, sizeof block, file_), 10u);
  EXPECT_EQ(std::string(block, 10), "0123456789");
  EXPECT_TRUE(Is_Regular_File(Descriptor(file_)));
  EXPECT_FALSE(Is_Console(Descriptor(file_)));

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(Is_Regular_File(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace zorvel::c_stdio
