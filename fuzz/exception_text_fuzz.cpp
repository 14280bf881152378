// Fuzzes String_To_EO on any bytes: it gives an occurrence or raises Program_Error "bad exception
// occurrence in stream input". An occurrence whose name does not begin with "_" goes round
// through EO_To_String: the text reads back as the same occurrence, and that one's text is the
// same text again.
//
// Input: the text. Each new name registers an identity for the rest of the run, as it would in
// a program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "zorvel/exceptions/information.h"
#include "zorvel/exceptions/occurrences.h"

namespace {

using namespace zorvel;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::optional<Exception_Occurrence> Read_Back(std::string_view text) {
  try {
    return String_To_EO(text);
  } catch (const Propagation& raised) {
    Require(Handles(raised, {Program_Error}));
    Require(Current_Occurrence().Message() == "bad exception occurrence in stream input");
    return std::nullopt;
  }
}

bool Same(const Exception_Occurrence& left, const Exception_Occurrence& right) {
  return left.Id == right.Id && left.Message() == right.Message() && left.Pid == right.Pid &&
         left.Num_Tracebacks == right.Num_Tracebacks &&
         std::equal(left.Tracebacks.begin(), left.Tracebacks.begin() + left.Num_Tracebacks,
                    right.Tracebacks.begin()) &&
         left.Exception_Raised && right.Exception_Raised && !left.Cleanup_Flag &&
         !right.Cleanup_Flag && left.Private_Data == nullptr && right.Private_Data == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Exception_Occurrence> read = Read_Back(text);
  if (!read) return 0;
  if (read->Id == Null_Id) {
    Require(text.empty());
    return 0;
  }
  Require(read->Msg_Length >= 0 && read->Msg_Length <= Max_Message_Length);
  Require(read->Num_Tracebacks >= 0 && read->Num_Tracebacks <= Max_Tracebacks);
  if (Exception_Name(*read).starts_with('_')) return 0;
  const std::string written = EO_To_String(*read);
  const std::optional<Exception_Occurrence> again = Read_Back(written);
  Require(again.has_value() && Same(*read, *again));
  Require(EO_To_String(*again) == written);
  return 0;
}
