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
static_assert(BEI_Name_Header.size() + 1 + BEI_Msg_Header.size() + 1 + BEI_PID_Header.size() + 10 +
                  1 <=
              Basic_Info_Overhead);

// An entry: "0x", up to 16 hexadecimal digits on this 64-bit platform, and its blank.
constexpr int32_t Traceback_Entry_Length = 19;
constexpr int32_t Traceback_Overhead = 33;  // the header, its line feed and the last line feed
constexpr int32_t Address_Field_Length = 18;
static_assert(2 + 2 * sizeof(Code_Address) <= Address_Field_Length);
static_assert(Address_Field_Length + 1 <= Traceback_Entry_Length);
static_assert(BETB_Header.size() + 2 <= Traceback_Overhead);

constexpr char Hex_Digits[] = "0123456789abcdef";

std::string_view Name_Of(Exception_Id id) {
  if (id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-exexda", 474);
  return Full_Name_Of(id);
}

// A text of at most max_length (> 0) characters, built by append from ptr 0.
template <class Append>
std::string Build(int32_t max_length, Append append) {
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
  const int64_t end = std::min<int64_t>(int64_t{ptr} + static_cast<int64_t>(s.size()), info.Last());
  if (end > ptr) std::memcpy(&info[ptr + 1], s.data(), static_cast<std::size_t>(end - ptr));
  return static_cast<int32_t>(end);
}

int32_t Append_Info_NL(String_Buffer info, int32_t ptr) {
  return Append_Info_Character('\n', info, ptr);
}

int32_t Append_Info_Nat(int32_t n, String_Buffer info, int32_t ptr) {
  if (n > 9) ptr = Append_Info_Nat(n / 10, info, ptr);
  return Append_Info_Character(static_cast<char>('0' + n % 10), info, ptr);
}

int32_t Append_Info_Address(Code_Address a, String_Buffer info, int32_t ptr) {
  char field[Address_Field_Length];
  int first = Address_Field_Length;
  do {
    field[--first] = Hex_Digits[a % 16];
    a /= 16;
  } while (a != 0);
  field[--first] = 'x';
  field[--first] = '0';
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
  if (Traceback_Decorator_Wrapper != nullptr)
    return Traceback_Decorator_Wrapper(x.Tracebacks.data(), x.Num_Tracebacks);
  return Basic_Exception_Traceback(x);
}

std::string Tailored_Exception_Information(const Exception_Occurrence& x) {
  const std::string traceback = Tailored_Exception_Traceback(x);
  const int32_t max_length =
      static_cast<int32_t>(traceback.size()) + Basic_Exception_Info_Maxlength(x);
  return Build(max_length, [&](String_Buffer info, int32_t ptr) {
    ptr = Append_Info_Basic_Exception_Information(x, info, ptr);
    return Append_Info_String(traceback, info, ptr);
  });
}

std::string EO_To_String(const Exception_Occurrence& x) {
  return x.Id == Null_Id ? std::string() : Exception_Information(x);
}

}  // namespace zorvel
