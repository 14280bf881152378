// Exception identities and the registry that turns a full name back into an identity.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zorvel {

struct Exception_Occurrence;

// One record per exception for the whole run; two exceptions are the same exactly when their
// identities are the same record.
struct Exception_Data {
  bool Not_Handled_By_Others;
  char Lang;
  int32_t Name_Length;  // counts the terminating NUL
  const char* Full_Name;
  Exception_Data* HTable_Ptr;
  uint32_t Import_Code;
  void (*Raise_Hook)(const Exception_Occurrence&);
};

// An exception identity; Null_Id is no exception.
using Exception_Id = Exception_Data*;
inline constexpr Exception_Id Null_Id = nullptr;

// The identity records themselves; code names them through the Exception_Id constants below.
namespace identity_records {
extern Exception_Data Constraint_Error, Numeric_Error, Program_Error, Storage_Error, Tasking_Error,
    Abort_Signal, Status_Error, Mode_Error, Name_Error, Use_Error, Device_Error, End_Error,
    Data_Error, Layout_Error, Tag_Error;
}

// The predefined identities, then those of input and output ("ADA.IO_EXCEPTIONS." in their
// full names), then Tag_Error. A handler names them in Handles; docs/messages.md lists which
// operation raises which, with what message.
inline constexpr Exception_Id Constraint_Error = &identity_records::Constraint_Error;
inline constexpr Exception_Id Numeric_Error = &identity_records::Numeric_Error;
inline constexpr Exception_Id Program_Error = &identity_records::Program_Error;
inline constexpr Exception_Id Storage_Error = &identity_records::Storage_Error;
inline constexpr Exception_Id Tasking_Error = &identity_records::Tasking_Error;
inline constexpr Exception_Id Abort_Signal = &identity_records::Abort_Signal;
inline constexpr Exception_Id Status_Error = &identity_records::Status_Error;
inline constexpr Exception_Id Mode_Error = &identity_records::Mode_Error;
inline constexpr Exception_Id Name_Error = &identity_records::Name_Error;
inline constexpr Exception_Id Use_Error = &identity_records::Use_Error;
inline constexpr Exception_Id Device_Error = &identity_records::Device_Error;
inline constexpr Exception_Id End_Error = &identity_records::End_Error;
inline constexpr Exception_Id Data_Error = &identity_records::Data_Error;
inline constexpr Exception_Id Layout_Error = &identity_records::Layout_Error;
inline constexpr Exception_Id Tag_Error = &identity_records::Tag_Error;

// The number of buckets of the registry.
inline constexpr int Registry_Buckets = 37;

// The printed full name: Full_Name without its NUL.
std::string_view Full_Name_Of(Exception_Id id);

// Bucket 1 .. 37 of a NUL-terminated name: the XOR of its bytes modulo 37, plus 1.
int Hash(const char* name);
// Byte-by-byte, case-sensitive comparison up to and including the first NUL.
bool Equal(const char* left, const char* right);

// Adds id to the registry, at the head of its bucket; an identity registered already stays as it
// is.
void Register_Exception(Exception_Id id);

// The identity named name; if there is none, a new registered one when create_if_missing
// (its record and name come from the heap and live for the whole run), else Null_Id.
Exception_Id Internal_Exception(std::string_view name, bool create_if_missing);

// Iteration over every registered identity: ascending bucket, newest first within a bucket.
// The iterator state is shared by all callers.
Exception_Id Get_First();
Exception_Id Get_Next();

// The number of registered identities.
int32_t Registered_Exceptions_Count();
// Fills list from list_first in iteration order until list is full or every identity is
// stored; returns the index of the last element filled (list_first - 1 if none).
int32_t Get_Registered_Exceptions(std::span<Exception_Id> list, int32_t list_first = 1);

// Module initialisation steps of start-up.
void Exception_Table_Init();    // empties the buckets, registers the predefined identities
void IO_Exceptions_Init();      // registers the input/output identities
void Tags_Declarations_Init();  // registers Tag_Error

}  // namespace zorvel
