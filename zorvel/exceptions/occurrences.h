// Exception occurrences, the raise operations, re-raise, handlers, queries and text
// conversions.
//
// Propagation is C++'s own: every raise fills Current_Occurrence and throws a Propagation. A
// handler is a catch of Propagation that asks Handles() whether its choices match and rethrows
// when they do not:
//
//   try {
//     ...
//   } catch (const Propagation& raised) {
//     if (!Handles(raised, {Data_Error, Others})) throw;
//     ... Current_Occurrence() is the occurrence being handled ...
//   }
//
// Current_Occurrence behaves as the top of a stack: when a handler completes, the occurrence
// that was current before its exception was raised becomes current again, and an exception
// that leaves a handler replaces the one the handler was handling. This holds when the heap
// refuses a raise its state too: the Storage_Error that results takes one from a reserve.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zorvel/exceptions/identities.h"

namespace zorvel {

inline constexpr int32_t Max_Message_Length = 200;
inline constexpr int32_t Max_Tracebacks = 50;
inline constexpr int32_t Local_Partition_ID = 0;

using Code_Address = std::uintptr_t;

struct Propagation_State;
class Choice;

struct Exception_Occurrence {
  Exception_Id Id = Null_Id;
  int32_t Msg_Length = 0;
  std::array<char, Max_Message_Length> Msg{};  // position N is Msg[N - 1]
  bool Cleanup_Flag = false;
  bool Exception_Raised = false;
  int32_t Pid = 0;
  int32_t Num_Tracebacks = 0;
  std::array<Code_Address, Max_Tracebacks> Tracebacks{};
  Propagation_State* Private_Data = nullptr;

  std::string_view Message() const { return {Msg.data(), static_cast<std::size_t>(Msg_Length)}; }
};

extern const Exception_Occurrence Null_Occurrence;

// The occurrence that every raise fills and that handlers and re-raise read: the calling
// thread's own, so a raise, a handler or a re-raise never sees another thread's.
Exception_Occurrence& Current_Occurrence();

// ---------------------------------------------------------------------------------------------
// Check failures: the code selects the exception and the words that end the message.

enum class Check_Code : int {
  CE_Access_Check_Failed = 0,
  CE_Access_Parameter_Is_Null = 1,
  CE_Discriminant_Check_Failed = 2,
  CE_Divide_By_Zero = 3,
  CE_Explicit_Raise = 4,
  CE_Index_Check_Failed = 5,
  CE_Invalid_Data = 6,
  CE_Length_Check_Failed = 7,
  CE_Null_Exception_Id = 8,
  CE_Null_Not_Allowed = 9,
  CE_Overflow_Check_Failed = 10,
  CE_Partition_Check_Failed = 11,
  CE_Range_Check_Failed = 12,
  CE_Tag_Check_Failed = 13,
  PE_Access_Before_Elaboration = 14,
  PE_Accessibility_Check_Failed = 15,
  PE_All_Guards_Closed = 16,
  PE_Duplicated_Entry_Address = 17,
  PE_Explicit_Raise = 18,
  PE_Finalize_Raised_Exception = 19,
  PE_Implicit_Return = 20,
  PE_Misaligned_Address_Value = 21,
  PE_Missing_Return = 22,
  PE_Overlaid_Controlled_Object = 23,
  PE_Potentially_Blocking_Operation = 24,
  PE_Stubbed_Subprogram_Called = 25,
  PE_Unchecked_Union_Restriction = 26,
  PE_Illegal_RACW_E_4_18 = 27,
  SE_Empty_Storage_Pool = 28,
  SE_Explicit_Raise = 29,
  SE_Infinite_Recursion = 30,
  SE_Object_Too_Large = 31,
  SE_Restriction_Violation = 32,
};
inline constexpr int Check_Code_Count = 33;

// The exception that a failure of code raises, and the words its message ends with ("range
// check failed").
Exception_Id Check_Exception(Check_Code code);
const char* Check_Words(Check_Code code);

// ---------------------------------------------------------------------------------------------
// Raise with a message string: the message is the first 200 characters of Message.

void Raise_Exception(Exception_Id e, std::string_view message);  // returns for Null_Id
[[noreturn]] void Raise_Exception_Always(Exception_Id e, std::string_view message);
[[noreturn]] void Raise_Exception_No_Defer(Exception_Id e, std::string_view message);
// Raises e with the message that Current_Occurrence holds.
[[noreturn]] void Raise_With_Msg(Exception_Id e);

// Raise with a location message: file, ":" and line (when line > 0), a blank and words (when
// not null), cut to 200 characters by the rules of detail::Build_Location_Message. Nothing in
// the run-time calls the six forms without a check code; the interface keeps them.
[[noreturn]] void Raise_Constraint_Error(const char* file, int32_t line);
[[noreturn]] void Raise_Constraint_Error_Msg(const char* file, int32_t line, const char* words);
[[noreturn]] void Raise_Program_Error(const char* file, int32_t line);
[[noreturn]] void Raise_Program_Error_Msg(const char* file, int32_t line, const char* words);
[[noreturn]] void Raise_Storage_Error(const char* file, int32_t line);
[[noreturn]] void Raise_Storage_Error_Msg(const char* file, int32_t line, const char* words);
[[noreturn]] void Raise_Check_Failure(Check_Code code, const char* file, int32_t line);
// The message is text alone, without a location (the fault mapping's raise).
[[noreturn]] void Raise_From_Signal_Handler(Exception_Id e, const char* text);

namespace detail {

// The engine of the location raises. Fills message with the location text and returns its
// length (0 .. 200): the file name is cut at 200 characters, the ":" and line come only whole,
// and the blank and words only when at least two characters are left.
int32_t Build_Location_Message(std::array<char, Max_Message_Length>& message, const char* file,
                               int32_t line, const char* words);
[[noreturn]] void Raise_With_Location_And_Msg(Exception_Id e, const char* file, int32_t line,
                                              const char* words);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Re-raise and copy.

// Propagates Current_Occurrence again, unchanged (the re-raise inside a handler), with the
// propagation state it has: nothing is allocated.
[[noreturn]] void Reraise();
void Reraise_Occurrence(const Exception_Occurrence& x);  // returns when x holds Null_Id
[[noreturn]] void Reraise_Occurrence_Always(const Exception_Occurrence& x);
[[noreturn]] void Reraise_Occurrence_No_Defer(const Exception_Occurrence& x);

// Copies Id, Msg_Length, Num_Tracebacks, Pid, Cleanup_Flag and the used parts of Msg and
// Tracebacks; Exception_Raised and Private_Data of target stay.
void Save_Occurrence(Exception_Occurrence& target, const Exception_Occurrence& source);
// A heap copy (from Alloc) owned by the caller.
Exception_Occurrence* Save_Occurrence(const Exception_Occurrence& source);
// Save_Occurrence into target.
void Transfer_Occurrence(Exception_Occurrence& target, const Exception_Occurrence& source);

// ---------------------------------------------------------------------------------------------
// Propagation and handlers.

// What every raise throws. Copies share one propagation state; when the last copy goes (the
// handler has completed, or another exception has left it), the nesting of
// Current_Occurrence is unwound as the header comment describes.
//
// It is a std::exception too, so that a catch of std::exception sees the run-time's exceptions:
// what() gives the full name and, when there is one, " : " and the message, as they stood at
// the raise (cut to What_Length characters). Such a catch handles every identity, those that
// Others lets pass included; catch Propagation first where that matters.
class Propagation : public std::exception {
 public:
  static constexpr std::size_t What_Length = 255;

  // The propagation of x, with its identity and state; from_fault when a processor fault raised it.
  Propagation(const Exception_Occurrence& x, bool from_fault) noexcept;
  Propagation(const Propagation& other) noexcept;
  Propagation& operator=(const Propagation&) = delete;
  ~Propagation() override;

  Exception_Id Id() const { return id_; }
  const char* what() const noexcept override { return what_.data(); }

 private:
  // It tells the fault mapping when a fault's exception has found its handler.
  friend bool Handles(const Propagation& raised, std::initializer_list<Choice> choices);

  Exception_Id id_;
  Propagation_State* state_;
  bool from_fault_;  // raised from a processor fault (or by the raise that its raise became)
  std::array<char, What_Length + 1> what_{};  // NUL-terminated
};

// A handler choice: an identity, the catch-all (which lets identities marked
// Not_Handled_By_Others pass) or the unconditional catch-all.
class Choice {
 public:
  constexpr Choice(Exception_Id id) : id_(id), kind_(Kind::Identity) {}  // NOLINT: a choice
  static constexpr Choice Others() { return Choice(Kind::Others); }
  static constexpr Choice All_Others() { return Choice(Kind::All_Others); }

  bool Matches(Exception_Id id) const;

 private:
  enum class Kind { Identity, Others, All_Others };
  constexpr explicit Choice(Kind kind) : id_(Null_Id), kind_(kind) {}
  Exception_Id id_;
  Kind kind_;
};

inline constexpr Choice Others = Choice::Others();
inline constexpr Choice All_Others = Choice::All_Others();

// True when a handler with these choices catches raised; the handler is then notified.
bool Handles(const Propagation& raised, std::initializer_list<Choice> choices);

// ---------------------------------------------------------------------------------------------
// Queries. Those of a null identity raise Constraint_Error with their location message.

// The identity of x; Null_Id for a null occurrence.
Exception_Id Exception_Identity(const Exception_Occurrence& x);
// The full name, "ADA.IO_EXCEPTIONS.DATA_ERROR"; Constraint_Error "a-except:697 explicit raise"
// for a null identity.
std::string_view Exception_Name(Exception_Id id);
std::string_view Exception_Name(const Exception_Occurrence& x);
// The name after the last dot, "DATA_ERROR".
std::string_view Exception_Name_Simple(const Exception_Occurrence& x);
// The message, up to 200 characters; Constraint_Error "a-except:684 explicit raise" for a null
// occurrence.
std::string Exception_Message(const Exception_Occurrence& x);
// The full name in wider characters.
std::u16string Wide_Exception_Name(Exception_Id id);
std::u16string Wide_Exception_Name(const Exception_Occurrence& x);
std::u32string Wide_Wide_Exception_Name(Exception_Id id);
std::u32string Wide_Wide_Exception_Name(const Exception_Occurrence& x);

// Text conversions. EO_To_String, String_To_EO and Exception_Information live with the
// information text (information.h), which they write and read.
std::string EId_To_String(Exception_Id id);
Exception_Id String_To_EId(std::string_view s);

}  // namespace zorvel
