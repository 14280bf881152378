#include "zorvel/exceptions/identities.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "zorvel/core/assertions.h"
#include "zorvel/core/heap.h"
#include "zorvel/core/hooks.h"

namespace zorvel {

namespace {
// The names of the predefined identities, each written once: the records and the buckets that
// start-up registers them in are both made from these.
namespace name {
constexpr char Constraint_Error[] = "CONSTRAINT_ERROR";
constexpr char Numeric_Error[] = "NUMERIC_ERROR";
constexpr char Program_Error[] = "PROGRAM_ERROR";
constexpr char Storage_Error[] = "STORAGE_ERROR";
constexpr char Tasking_Error[] = "TASKING_ERROR";
constexpr char Abort_Signal[] = "_ABORT_SIGNAL";
constexpr char Status_Error[] = "ADA.IO_EXCEPTIONS.STATUS_ERROR";
constexpr char Mode_Error[] = "ADA.IO_EXCEPTIONS.MODE_ERROR";
constexpr char Name_Error[] = "ADA.IO_EXCEPTIONS.NAME_ERROR";
constexpr char Use_Error[] = "ADA.IO_EXCEPTIONS.USE_ERROR";
constexpr char Device_Error[] = "ADA.IO_EXCEPTIONS.DEVICE_ERROR";
constexpr char End_Error[] = "ADA.IO_EXCEPTIONS.END_ERROR";
constexpr char Data_Error[] = "ADA.IO_EXCEPTIONS.DATA_ERROR";
constexpr char Layout_Error[] = "ADA.IO_EXCEPTIONS.LAYOUT_ERROR";
constexpr char Tag_Error[] = "ADA.TAGS.TAG_ERROR";
}  // namespace name
}  // namespace

namespace identity_records {
namespace {
constexpr Exception_Data Predefined(const char* name, bool not_handled_by_others = false) {
  return {not_handled_by_others,
          'A',
          static_cast<int32_t>(std::char_traits<char>::length(name) + 1),
          name,
          nullptr,
          0,
          nullptr};
}
}  // namespace

Exception_Data Constraint_Error = Predefined(name::Constraint_Error);
Exception_Data Numeric_Error = Predefined(name::Numeric_Error);
Exception_Data Program_Error = Predefined(name::Program_Error);
Exception_Data Storage_Error = Predefined(name::Storage_Error);
Exception_Data Tasking_Error = Predefined(name::Tasking_Error);
Exception_Data Abort_Signal = Predefined(name::Abort_Signal, true);
Exception_Data Status_Error = Predefined(name::Status_Error);
Exception_Data Mode_Error = Predefined(name::Mode_Error);
Exception_Data Name_Error = Predefined(name::Name_Error);
Exception_Data Use_Error = Predefined(name::Use_Error);
Exception_Data Device_Error = Predefined(name::Device_Error);
Exception_Data End_Error = Predefined(name::End_Error);
Exception_Data Data_Error = Predefined(name::Data_Error);
Exception_Data Layout_Error = Predefined(name::Layout_Error);
Exception_Data Tag_Error = Predefined(name::Tag_Error);
}  // namespace identity_records

namespace {

Exception_Id Buckets[Registry_Buckets];  // bucket N is Buckets[N - 1]
// Whether anything has been registered: until then every bucket is empty, as the process began,
// and start-up has none to empty.
bool Registry_Filled = false;

struct Iterator_State {
  bool started = false;
  int bucket = 1;
  Exception_Id current = Null_Id;
} Iterator;

Exception_Id& Head(int bucket) {
  return Buckets[bucket - 1];
}

constexpr int Hash(std::string_view name) {
  unsigned value = 0;
  for (unsigned char c : name) value ^= c;
  return static_cast<int>(value % Registry_Buckets) + 1;
}

// A predefined identity with the bucket of its name, worked out at compile time, so that
// start-up registers the predefined identities without hashing their names.
struct Known_Identity {
  Exception_Id id;
  int bucket;
};

consteval int Bucket_Of(std::string_view name) {
  return Hash(name);
}

void Register_Known(std::initializer_list<Known_Identity> identities) {
  Registry_Filled = true;
  for (const auto& [id, bucket] : identities) {
    ZORVEL_ASSERT(bucket == Hash(Full_Name_Of(id)));
    id->HTable_Ptr = Head(bucket);
    Head(bucket) = id;
  }
}

// The key stops at the first NUL, as it would in the NUL-terminated copy.
std::string_view Key(std::string_view name) {
  return name.substr(0, name.find('\0'));
}

Exception_Id Lookup(std::string_view key) {
  for (Exception_Id id = Head(Hash(key)); id != Null_Id; id = id->HTable_Ptr)
    if (Full_Name_Of(id) == key) return id;
  return Null_Id;
}

Exception_Id Create(std::string_view key) {
  Heap_Text name(key);  // given back if the record cannot be had: the registry stays as it was
  auto* id = static_cast<Exception_Data*>(Alloc(sizeof(Exception_Data)));
  *id = {false, 'A',    static_cast<int32_t>(key.size() + 1), name.Release().Data(), nullptr,
         0,     nullptr};
  Register_Exception(id);
  return id;
}

// Moves on from the current position to the next registered identity, if any.
Exception_Id Advance() {
  while (Iterator.current == Null_Id && Iterator.bucket < Registry_Buckets) {
    ++Iterator.bucket;
    Iterator.current = Head(Iterator.bucket);
  }
  if (Iterator.current == Null_Id) Iterator.started = false;
  return Iterator.current;
}

}  // namespace

std::string_view Full_Name_Of(Exception_Id id) {
  return {id->Full_Name, static_cast<std::size_t>(id->Name_Length - 1)};
}

int Hash(const char* name) {
  return Hash(std::string_view(name));
}

bool Equal(const char* left, const char* right) {
  return std::strcmp(left, right) == 0;
}

void Register_Exception(Exception_Id id) {
  const Task_Lock lock;
  Exception_Id& head = Head(Hash(Full_Name_Of(id)));
  id->HTable_Ptr = head;
  head = id;
  Registry_Filled = true;
}

Exception_Id Internal_Exception(std::string_view name, bool create_if_missing) {
  const Task_Lock lock;  // the lookup and the registration of what it did not find are one step
  const std::string_view key = Key(name);
  if (Exception_Id found = Lookup(key)) return found;
  return create_if_missing ? Create(key) : Null_Id;
}

Exception_Id Get_First() {
  Iterator = {true, 1, Head(1)};
  return Advance();
}

Exception_Id Get_Next() {
  if (!Iterator.started) return Null_Id;
  Iterator.current = Iterator.current->HTable_Ptr;
  return Advance();
}

int32_t Registered_Exceptions_Count() {
  const Task_Lock lock;
  int32_t count = 0;
  for (Exception_Id id = Get_First(); id != Null_Id; id = Get_Next()) ++count;
  return count;
}

int32_t Get_Registered_Exceptions(std::span<Exception_Id> list, int32_t list_first) {
  const Task_Lock lock;
  std::size_t filled = 0;
  for (Exception_Id id = Get_First(); id != Null_Id && filled < list.size(); id = Get_Next())
    list[filled++] = id;
  return static_cast<int32_t>(list_first + static_cast<int64_t>(filled) - 1);
}

void Exception_Table_Init() {
  if (Registry_Filled)
    for (Exception_Id& head : Buckets) head = Null_Id;
  Register_Known({{Abort_Signal, Bucket_Of(name::Abort_Signal)},
                  {Tasking_Error, Bucket_Of(name::Tasking_Error)},
                  {Storage_Error, Bucket_Of(name::Storage_Error)},
                  {Program_Error, Bucket_Of(name::Program_Error)},
                  {Numeric_Error, Bucket_Of(name::Numeric_Error)},
                  {Constraint_Error, Bucket_Of(name::Constraint_Error)}});
}

void IO_Exceptions_Init() {
  Register_Known({{Status_Error, Bucket_Of(name::Status_Error)},
                  {Mode_Error, Bucket_Of(name::Mode_Error)},
                  {Name_Error, Bucket_Of(name::Name_Error)},
                  {Use_Error, Bucket_Of(name::Use_Error)},
                  {Device_Error, Bucket_Of(name::Device_Error)},
                  {End_Error, Bucket_Of(name::End_Error)},
                  {Data_Error, Bucket_Of(name::Data_Error)},
                  {Layout_Error, Bucket_Of(name::Layout_Error)}});
}

void Tags_Declarations_Init() {
  Register_Known({{Tag_Error, Bucket_Of(name::Tag_Error)}});
}

}  // namespace zorvel
