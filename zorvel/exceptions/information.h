// The information text of an occurrence, one item a line, each ended by a line feed:
//
//   Exception name: NAME             (not for a name that begins with "_")
//   Message: MESSAGE                 (with the name line, when the message is not empty)
//   PID: N                           (when the partition number is not 0)
//   Call stack traceback locations:  (when a traceback was recorded)
//   0x... 0x...
//
// The text is built by append routines that write into a caller's buffer, dropping silently
// what does not fit, or, when that buffer is empty, straight to standard error (carriage
// returns left out of strings), so that the last-chance report needs no buffer. Nothing here
// uses the run-time's heap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/occurrences.h"

namespace zorvel {

inline constexpr std::string_view BEI_Name_Header = "Exception name: ";
inline constexpr std::string_view BEI_Msg_Header = "Message: ";
inline constexpr std::string_view BEI_PID_Header = "PID: ";
inline constexpr std::string_view BETB_Header = "Call stack traceback locations:";
// What opens each traceback entry, before its lower-case hexadecimal digits.
inline constexpr std::string_view Address_Prefix = "0x";

// Turns the traceback entries of an occurrence into a text. Null here; nothing in the
// run-time sets it.
using Traceback_Decorator = std::string (*)(const Code_Address* tracebacks, int32_t count);
extern Traceback_Decorator Traceback_Decorator_Wrapper;

// ---------------------------------------------------------------------------------------------
// Append routines. Their ptr is the index of the last character written so far (info.First() - 1
// before the first); each routine returns the new ptr. With an empty info the text goes to
// standard error and ptr comes back unchanged.

int32_t Append_Info_Character(char c, String_Buffer info, int32_t ptr);
int32_t Append_Info_String(std::string_view s, String_Buffer info, int32_t ptr);
int32_t Append_Info_NL(String_Buffer info, int32_t ptr);
int32_t Append_Info_Nat(int32_t n, String_Buffer info, int32_t ptr);           // decimal
int32_t Append_Info_Address(Code_Address a, String_Buffer info, int32_t ptr);  // "0x" and hex
// The full name; Constraint_Error "a-exexda:474 explicit raise" for a null identity.
int32_t Append_Info_Exception_Name(Exception_Id id, String_Buffer info, int32_t ptr);
int32_t Append_Info_Exception_Name(const Exception_Occurrence& x, String_Buffer info, int32_t ptr);
// The message; Constraint_Error "a-exexda:452 explicit raise" for a null identity.
int32_t Append_Info_E_Msg(const Exception_Occurrence& x, String_Buffer info, int32_t ptr);
// The name, message and partition lines.
int32_t Append_Info_Basic_Exception_Information(const Exception_Occurrence& x, String_Buffer info,
                                                int32_t ptr);
// The traceback header and address lines; nothing without a traceback.
int32_t Append_Info_Basic_Exception_Traceback(const Exception_Occurrence& x, String_Buffer info,
                                              int32_t ptr);
// The whole information text.
int32_t Append_Info_E_Info(const Exception_Occurrence& x, String_Buffer info, int32_t ptr);

// ---------------------------------------------------------------------------------------------
// Lengths. The maximum lengths bound the texts above, so that a buffer of that size drops
// nothing. A null identity has no name: Constraint_Error "a-exexda:474 explicit raise".

int32_t Exception_Name_Length(Exception_Id id);
int32_t Exception_Name_Length(const Exception_Occurrence& x);
int32_t Exception_Msg_Len(const Exception_Occurrence& x);
int32_t Basic_Exception_Info_Maxlength(const Exception_Occurrence& x);   // name + message + 47
int32_t Basic_Exception_Tback_Maxlength(const Exception_Occurrence& x);  // 19 an entry + 33
int32_t Exception_Info_Maxlength(const Exception_Occurrence& x);

// ---------------------------------------------------------------------------------------------
// Texts.

// The whole text; Constraint_Error "a-except:671 explicit raise" for a null identity.
std::string Exception_Information(const Exception_Occurrence& x);
// The traceback lines alone (empty without a traceback).
std::string Basic_Exception_Traceback(const Exception_Occurrence& x);
// The decorator's text when Traceback_Decorator_Wrapper is set, else Basic_Exception_Traceback.
std::string Tailored_Exception_Traceback(const Exception_Occurrence& x);
// The name, message and partition lines, then Tailored_Exception_Traceback.
std::string Tailored_Exception_Information(const Exception_Occurrence& x);
// Empty for a null identity, else Exception_Information; String_To_EO reads it back.
std::string EO_To_String(const Exception_Occurrence& x);
// The occurrence that a text of EO_To_String describes (Null_Occurrence for an empty text), with
// Exception_Raised set; a name not yet registered makes a new identity. Program_Error "bad
// exception occurrence in stream input" for a text of the wrong form.
Exception_Occurrence String_To_EO(std::string_view s);

}  // namespace zorvel
