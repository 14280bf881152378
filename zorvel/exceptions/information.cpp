/*
 * Builds the text that describes an exception occurrence, and reads such a text back into an
 * occurrence. The Append_Info routines write into a caller's String_Buffer at ptr, or to standard
 * error when it is empty, and the composite routines chain them: name, message, partition, then
 * traceback. The Maxlength functions give a size at which nothing is dropped; Build allocates that
 * many characters, runs an append routine and trims to the final ptr. String_To_EO goes the other
 * way, taking the lines in order through Line_Reader and raising Program_Error at the first header
 * that does not match.
 */
#include "zorvel/exceptions/information.h"

#include <algorithm>
#include <cstring>

#include "zorvel/exceptions/traceback.h"
#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

Traceback_Decorator Traceback_Decorator_Wrapper = nullptr;

namespace {

// Each line's fixed part: the name, message and partition headers with their line feeds and a
// partition number of up to 10 digits.
constexpr int32_t Basic_Info_Overhead = 47;
// Name header, line feed, message header, line feed, PID header, ten digits and a line feed come
// to 16+1+9+1+5+10+1 = 43. That fits in 47, so adding the name and message lengths bounds the
// basic lines.
static_assert(BEI_Name_Header.size() + 1 + BEI_Msg_Header.size() + 1 + BEI_PID_Header.size() + 10 +
                  1 <=
              Basic_Info_Overhead);

// An entry: "0x", up to 16 hexadecimal digits on this 64-bit platform, and its blank.
constexpr int32_t Traceback_Entry_Length = 19;
constexpr int32_t Traceback_Overhead = 33;  // the header, its line feed and the last line feed
constexpr int32_t Address_Field_Length = 18;
// The prefix and two hexadecimal digits per byte of Code_Address must fit the local field that
// Append_Info_Address fills from its end.
static_assert(Address_Prefix.size() + 2 * sizeof(Code_Address) <= Address_Field_Length);
static_assert(Address_Field_Length + 1 <= Traceback_Entry_Length);
// 31 header characters plus two line feeds give 33.
static_assert(BETB_Header.size() + 2 <= Traceback_Overhead);

constexpr std::string_view Hex_Digits = "0123456789abcdef";

std::string_view Name_Of(Exception_Id id) {
  if (id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-exexda", 474);
  return Full_Name_Of(id);
}

// A text of at most max_length (> 0) characters, built by append from ptr 0.
template <class Append>
std::string Build(int32_t max_length, Append append) {
  // The buffer is indexed 1 .. max_length and the append starts at ptr 0, one before the first
  // index, so the final ptr is the count written. Writing 5 characters gives ptr 5 and a text of
  // length 5.
  std::string text(static_cast<std::size_t>(max_length), '\0');
  const int32_t ptr = append(String_Buffer(text.data(), 1, max_length), 0);
  text.resize(static_cast<std::size_t>(ptr));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t Append_Info_Character(char c, String_Buffer info, int32_t ptr) {
  if (info.Empty()) {
    c_stdio::To_Stderr_Char(c);
  } else if (ptr < info.Last()) {
    info[++ptr] = c;
  }
  return ptr;
}

int32_t Append_Info_String(std::string_view s, String_Buffer info, int32_t ptr) {
  if (info.Empty()) {
    c_stdio::To_Stderr(s);
    return ptr;
  }
  // The sum is taken in 64 bits so a long s cannot overflow, then clamped to Last. With ptr 8,
  // Last 10 and "abcd", end is 10 and only "ab" is copied, to indices 9 and 10.
  const int64_t end = std::min<int64_t>(int64_t{ptr} + static_cast<int64_t>(s.size()), info.Last());
  if (end > ptr) std::memcpy(&info[ptr + 1], s.data(), static_cast<std::size_t>(end - ptr));
  return static_cast<int32_t>(end);
}

int32_t Append_Info_NL(String_Buffer info, int32_t ptr) {
  return Append_Info_Character('\n', info, ptr);
}

int32_t Append_Info_Nat(int32_t n, String_Buffer info, int32_t ptr) {
  // The recursion writes the most significant digit first. For 305, Nat(30) calls Nat(3), which
  // writes '3', then '0' and '5' follow.
  if (n > 9) ptr = Append_Info_Nat(n / 10, info, ptr);
  return Append_Info_Character(static_cast<char>('0' + n % 10), info, ptr);
}

int32_t Append_Info_Address(Code_Address a, String_Buffer info, int32_t ptr) {
  char field[Address_Field_Length];
  int first = Address_Field_Length;
  // Digits fill the field from its end backwards. The do-while still writes one digit for address
  // 0, giving "0x0". For 0x1f, the digits take indices 16 and 17 and the prefix 14 and 15, so 4
  // characters are appended.
  do {
    field[--first] = Hex_Digits[a % 16];
    a /= 16;
  } while (a != 0);
  first -= static_cast<int>(Address_Prefix.size());
  Address_Prefix.copy(field + first, Address_Prefix.size());
  return Append_Info_String({field + first, static_cast<std::size_t>(Address_Field_Length - first)},
                            info, ptr);
}

int32_t Append_Info_Exception_Name(Exception_Id id, String_Buffer info, int32_t ptr) {
  return Append_Info_String(Name_Of(id), info, ptr);
}

int32_t Append_Info_Exception_Name(const Exception_Occurrence& x, String_Buffer info, int32_t ptr) {
  return Append_Info_Exception_Name(x.Id, info, ptr);
}

int32_t Append_Info_E_Msg(const Exception_Occurrence& x, String_Buffer info, int32_t ptr) {
  if (x.Id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-exexda", 452);
  return Append_Info_String(x.Message(), info, ptr);
}

int32_t Append_Info_Basic_Exception_Information(const Exception_Occurrence& x, String_Buffer info,
                                                int32_t ptr) {
  const std::string_view name = Name_Of(x.Id);
  // A name beginning with '_' suppresses both the name and the message lines; the partition line
  // is still written.
  if (!name.starts_with('_')) {
    ptr = Append_Info_String(BEI_Name_Header, info, ptr);
    ptr = Append_Info_String(name, info, ptr);
    ptr = Append_Info_NL(info, ptr);
    if (x.Msg_Length != 0) {
      ptr = Append_Info_String(BEI_Msg_Header, info, ptr);
      ptr = Append_Info_E_Msg(x, info, ptr);
      ptr = Append_Info_NL(info, ptr);
    }
  }
  if (x.Pid != 0) {
    ptr = Append_Info_String(BEI_PID_Header, info, ptr);
    ptr = Append_Info_Nat(x.Pid, info, ptr);
    ptr = Append_Info_NL(info, ptr);
  }
  return ptr;
}

int32_t Append_Info_Basic_Exception_Traceback(const Exception_Occurrence& x, String_Buffer info,
                                              int32_t ptr) {
  if (x.Num_Tracebacks == 0) return ptr;
  ptr = Append_Info_String(BETB_Header, info, ptr);
  ptr = Append_Info_NL(info, ptr);
  for (int32_t j = 0; j < x.Num_Tracebacks; ++j) {
    // Blanks go only between entries, so each entry plus its separator stays within
    // Traceback_Entry_Length.
    if (j != 0) ptr = Append_Info_Character(' ', info, ptr);
    ptr = Append_Info_Address(PC_For(x.Tracebacks[j]), info, ptr);
  }
  return Append_Info_NL(info, ptr);
}

int32_t Append_Info_E_Info(const Exception_Occurrence& x, String_Buffer info, int32_t ptr) {
  ptr = Append_Info_Basic_Exception_Information(x, info, ptr);
  return Append_Info_Basic_Exception_Traceback(x, info, ptr);
}

// ---------------------------------------------------------------------------------------------

int32_t Exception_Name_Length(Exception_Id id) {
  return static_cast<int32_t>(Name_Of(id).size());
}

int32_t Exception_Name_Length(const Exception_Occurrence& x) {
  return Exception_Name_Length(x.Id);
}

int32_t Exception_Msg_Len(const Exception_Occurrence& x) {
  return x.Msg_Length;
}

int32_t Basic_Exception_Info_Maxlength(const Exception_Occurrence& x) {
  return Exception_Name_Length(x) + Exception_Msg_Len(x) + Basic_Info_Overhead;
}

int32_t Basic_Exception_Tback_Maxlength(const Exception_Occurrence& x) {
  // Three entries give 19 * 3 + 33 = 90.
  return Traceback_Entry_Length * x.Num_Tracebacks + Traceback_Overhead;
}

int32_t Exception_Info_Maxlength(const Exception_Occurrence& x) {
  return Basic_Exception_Info_Maxlength(x) + Basic_Exception_Tback_Maxlength(x);
}

// ---------------------------------------------------------------------------------------------

ZORVEL_RAISE_CODE std::string Exception_Information(const Exception_Occurrence& x) {
  if (x.Id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-except", 671);
  return Build(Exception_Info_Maxlength(x),
               [&](String_Buffer info, int32_t ptr) { return Append_Info_E_Info(x, info, ptr); });
}

std::string Basic_Exception_Traceback(const Exception_Occurrence& x) {
  return Build(Basic_Exception_Tback_Maxlength(x), [&](String_Buffer info, int32_t ptr) {
    return Append_Info_Basic_Exception_Traceback(x, info, ptr);
  });
}

std::string Tailored_Exception_Traceback(const Exception_Occurrence& x) {
  // The decorator's text is returned as it stands, with no header added here.
  if (Traceback_Decorator_Wrapper != nullptr)
    return Traceback_Decorator_Wrapper(x.Tracebacks.data(), x.Num_Tracebacks);
  return Basic_Exception_Traceback(x);
}

std::string Tailored_Exception_Information(const Exception_Occurrence& x) {
  const std::string traceback = Tailored_Exception_Traceback(x);
  // The tailored traceback is already built, so its exact length is added instead of the per-entry
  // bound.
  const int32_t max_length =
      static_cast<int32_t>(traceback.size()) + Basic_Exception_Info_Maxlength(x);
  return Build(max_length, [&](String_Buffer info, int32_t ptr) {
    ptr = Append_Info_Basic_Exception_Information(x, info, ptr);
    return Append_Info_String(traceback, info, ptr);
  });
}

std::string EO_To_String(const Exception_Occurrence& x) {
  // A null identity gives the empty text, which String_To_EO turns back into a default occurrence.
  return x.Id == Null_Id ? std::string() : Exception_Information(x);
}

// ---------------------------------------------------------------------------------------------
// The text read back, line by line, with the headers that wrote it.

namespace {

[[noreturn]] void Bad_Occurrence_Text() {
  Raise_Exception_Always(Program_Error, "bad exception occurrence in stream input");
}

// Hands out the text line by line, each without its line feed.
class Line_Reader {
 public:
  explicit Line_Reader(std::string_view text) : rest_(text) {}
  bool More() const { return !rest_.empty(); }
  std::string_view Next() {
    // find gives npos when there is no line feed, so the last line runs to the end. The min on
    // removal keeps the step within rest_ when there is no line feed to skip.
    const std::size_t end = std::min(rest_.find('\n'), rest_.size());
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return line;
  }
  char Peek() const { return rest_.empty() ? '\0' : rest_.front(); }

 private:
  std::string_view rest_;
};

std::string_view After(std::string_view line, std::string_view header) {
  if (!line.starts_with(header)) Bad_Occurrence_Text();
  return line.substr(header.size());
}

// The partition line: "PID:", one more character, then decimal digits only, within Natural.
int32_t Read_Pid(std::string_view line) {
  // Only "PID:" is checked; the character after it is skipped unchecked. Each digit is checked
  // against INT32_MAX in 64 bits, so the value cannot overflow. A line with no digits reads as 0.
  After(line, BEI_PID_Header.substr(0, BEI_PID_Header.size() - 1));
  int64_t value = 0;
  for (char c : line.substr(std::min(BEI_PID_Header.size(), line.size()))) {
    if (c < '0' || c > '9') Bad_Occurrence_Text();
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) Bad_Occurrence_Text();
  }
  return static_cast<int32_t>(value);
}

// Traceback entries: the prefix and lower-case hex digits, each ended by a blank or the line's
// end.
void Read_Tracebacks(std::string_view line, Exception_Occurrence& x) {
  while (!line.empty()) {
    // Reading stops with Program_Error rather than storing more than Max_Tracebacks entries.
    if (x.Num_Tracebacks == Max_Tracebacks) Bad_Occurrence_Text();
    line = After(line, Address_Prefix);
    Code_Address value = 0;
    int digits = 0;
    for (; !line.empty() && line.front() != ' '; line.remove_prefix(1)) {
      const std::size_t digit = Hex_Digits.find(line.front());
      // Allowing at most two digits per byte keeps value * 16 from overflowing Code_Address.
      if (digit == Hex_Digits.npos || ++digits > 2 * static_cast<int>(sizeof(Code_Address)))
        Bad_Occurrence_Text();
      value = value * 16 + digit;
    }
    if (!line.empty()) line.remove_prefix(1);  // the blank
    x.Tracebacks[x.Num_Tracebacks++] = value;
  }
}

// The message line's text, cut to 200 characters.
void Read_Message(std::string_view text, Exception_Occurrence& x) {
  const auto length = std::min<std::size_t>(text.size(), Max_Message_Length);
  text.copy(x.Msg.data(), length);
  x.Msg_Length = static_cast<int32_t>(length);
}

}  // namespace

Exception_Occurrence String_To_EO(std::string_view s) {
  Exception_Occurrence x;
  if (s.empty()) return x;
  Line_Reader lines(s);
  // The first line must be a name line. A name not yet registered gets a new identity, which lives
  // for the whole run.
  x.Id = Internal_Exception(After(lines.Next(), BEI_Name_Header), true);
  // Only the first character is peeked ('M' or 'P'); After then checks the whole header.
  if (lines.Peek() == BEI_Msg_Header.front()) Read_Message(After(lines.Next(), BEI_Msg_Header), x);
  if (lines.Peek() == BEI_PID_Header.front()) x.Pid = Read_Pid(lines.Next());
  if (lines.More()) {
    // Anything left after the optional lines must be the exact traceback header, followed by at
    // most one line of addresses.
    if (lines.Next() != BETB_Header) Bad_Occurrence_Text();
    Read_Tracebacks(lines.Next(), x);
  }
  x.Exception_Raised = true;
  return x;
}

}  // namespace zorvel
