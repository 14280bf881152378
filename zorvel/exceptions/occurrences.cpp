#include "zorvel/exceptions/occurrences.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "zorvel/core/heap.h"
#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/fault_mapping.h"
#include "zorvel/exceptions/internal/occurrences.h"
#include "zorvel/exceptions/last_chance.h"
#include "zorvel/exceptions/traceback.h"

namespace zorvel {

// One propagation in progress or being handled. It keeps the occurrence that was current when
// its raise began (with that occurrence's own link), so that it can be made current again.
// A state is all zeros until it is taken, when it gets its first handle: the pools below are
// then zero-initialised data, which takes no room in the program's file and no page of memory
// until a raise uses it (with a count of 1 there, their 15 KB were mapped from the file).
struct Propagation_State {
  int32_t handles = 0;  // copies of the thrown Propagation still alive
  bool has_saved = false;
  Exception_Occurrence saved;
};

const Exception_Occurrence Null_Occurrence{};

Exception_Occurrence& Current_Occurrence() {
  Install_Thread_Fault_Stack();  // this thread uses the run-time: its faults must map too
  return Soft_Links.Get_Current_Excep();
}

namespace {

struct Check_Entry {
  Exception_Id exception;
  const char* words;
};

constexpr Check_Entry Check_Table[Check_Code_Count] = {
    {Constraint_Error, "access check failed"},
    {Constraint_Error, "access parameter is null"},
    {Constraint_Error, "discriminant check failed"},
    {Constraint_Error, "divide by zero"},
    {Constraint_Error, "explicit raise"},
    {Constraint_Error, "index check failed"},
    {Constraint_Error, "invalid data"},
    {Constraint_Error, "length check failed"},
    {Constraint_Error, "null Exception_Id"},
    {Constraint_Error, "null-exclusion check failed"},
    {Constraint_Error, "overflow check failed"},
    {Constraint_Error, "partition check failed"},
    {Constraint_Error, "range check failed"},
    {Constraint_Error, "tag check failed"},
    {Program_Error, "access before elaboration"},
    {Program_Error, "accessibility check failed"},
    {Program_Error, "all guards closed"},
    {Program_Error, "duplicated entry address"},
    {Program_Error, "explicit raise"},
    {Program_Error, "finalize/adjust raised exception"},
    {Program_Error, "implicit return with No_Return"},
    {Program_Error, "misaligned address value"},
    {Program_Error, "missing return"},
    {Program_Error, "overlaid controlled object"},
    {Program_Error, "potentially blocking operation"},
    {Program_Error, "stubbed subprogram called"},
    {Program_Error, "unchecked union restriction"},
    {Program_Error, "illegal use of remote access-to-class-wide type, see RM E.4(18)"},
    {Storage_Error, "empty storage pool"},
    {Storage_Error, "explicit raise"},
    {Storage_Error, "infinite recursion"},
    {Storage_Error, "object too large"},
    {Storage_Error, "restriction violation"},
};

const Check_Entry& Check_Of(Check_Code code) {
  return Check_Table[static_cast<int>(code)];
}

// The raise code is marked ZORVEL_RAISE_CODE, which keeps it out of tracebacks.
//
// Each raise entry throws from its own frame: the steps before the throw are calls that return,
// and the throw (Propagate) is written into every entry. The unwinder visits each frame between
// the throw and its handler twice, once to find the handler and once to leave the frames, and
// each visit costs it a search of the call-frame tables: a frame fewer is two searches fewer.

// A fixed set of states, taken and given back with one atomic step each, which any thread, and
// a signal handler, may make. The states are made once; taking one resets only what a new
// propagation reads (the saved occurrence is written before it is read).
template <int Count>
class State_Pool {
 public:
  Propagation_State* Take() noexcept {
    for (int k = 0; k < Count; ++k) {
      if (taken_[k].load(std::memory_order_relaxed)) continue;
      if (taken_[k].exchange(true, std::memory_order_acquire)) continue;
      states_[k].handles = 1;
      states_[k].has_saved = false;
      return &states_[k];
    }
    return nullptr;
  }

  bool Holds(const Propagation_State* state) const noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(state);
    const auto first = reinterpret_cast<std::uintptr_t>(states_);
    return address >= first && address < first + sizeof(states_);
  }

  // state is one of these.
  void Give_Back(const Propagation_State* state) noexcept {
    taken_[state - states_].store(false, std::memory_order_release);
  }

 private:
  Propagation_State states_[Count];
  std::atomic<bool> taken_[Count]{};
};

// The states of ordinary raises. One is charged to the budget as the heap block it stands for
// while it is held, so the memory limit bears on raises as before, but the heap is asked only
// when all of them are held: raises nested deeper than this, or more threads raising at once.
constexpr int Raise_State_Count = 16;
constinit State_Pool<Raise_State_Count> Raise_States;

// States kept for the raise of the heap's refusal of a state: without a state, that raise could
// not keep the occurrence it displaces, which its handler's completion must make current again.
// Nested refusals beyond these go without a state. A fault's raise takes one too, since it must
// not wait for an allocator that the faulting code may have left locked. They are not charged.
constexpr int Reserve_Count = 8;
constinit State_Pool<Reserve_Count> Reserve;

enum class State_Source { Heap, Reserve };

// A state charged to the budget: from Raise_States, or from the heap when none is free.
ZORVEL_RAISE_CODE
Propagation_State* Charged_State() {
  Charge(sizeof(Propagation_State));
  if (Propagation_State* state = Raise_States.Take()) return state;
  Credit(sizeof(Propagation_State));
  auto* state = new (Alloc(sizeof(Propagation_State))) Propagation_State{};
  state->handles = 1;
  return state;
}

// A state given back: to its pool, or to the heap.
void Give_Back(Propagation_State* state) noexcept {
  if (Raise_States.Holds(state)) {
    Credit(sizeof(Propagation_State));
    Raise_States.Give_Back(state);
  } else if (Reserve.Holds(state)) {
    Reserve.Give_Back(state);
  } else {
    state->~Propagation_State();
    Free(state);
  }
}

// A new propagation state: a charged one, or one from the reserve for a fault and for the
// Storage_Error of a refused charge, whose own preparation must not ask the budget again. Null
// only when a refusal finds the reserve exhausted: that Storage_Error propagates without a state.
ZORVEL_RAISE_CODE
Propagation_State* New_State(State_Source source) {
  static thread_local bool charging = false;  // this thread's raise is asking the budget
  if (charging) return Reserve.Take();
  if (source == State_Source::Reserve) {
    if (Propagation_State* state = Reserve.Take()) return state;
  }
  charging = true;
  struct Done {
    ~Done() { charging = false; }
  } done;
  return Charged_State();
}

// The first step of every raise (see "How a raise travels" in docs/architecture.md): a propagation
// or handler in progress is saved with the new state.
ZORVEL_RAISE_CODE
void Prepare_For_Propagation(Exception_Occurrence& target,
                             State_Source source = State_Source::Heap) {
  Propagation_State* state = New_State(source);
  if (state != nullptr && target.Private_Data != nullptr) {
    state->saved = target;
    state->has_saved = true;
  }
  target.Private_Data = state;
}

// The first two steps of a raise (the state, then the fields), with the message left to the
// caller.
ZORVEL_RAISE_CODE
Exception_Occurrence& Begin_Raise(Exception_Id e, State_Source source = State_Source::Heap) {
  Exception_Occurrence& x = Current_Occurrence();
  Prepare_For_Propagation(x, source);
  x.Exception_Raised = false;
  x.Id = e;
  x.Num_Tracebacks = 0;
  x.Pid = Local_Partition_ID;
  x.Cleanup_Flag = false;
  return x;
}

ZORVEL_RAISE_CODE
void Set_Message(Exception_Occurrence& x, std::string_view message) {
  const auto length = std::min<std::size_t>(message.size(), Max_Message_Length);
  std::memmove(x.Msg.data(), message.data(), length);  // the text may lie in x.Msg itself
  x.Msg_Length = static_cast<int32_t>(length);
}

// The steps of a raise with a message string before its throw.
ZORVEL_RAISE_CODE
Exception_Occurrence& Ready_With_Message(Exception_Id e, std::string_view message, bool defer,
                                         State_Source source = State_Source::Heap) {
  // The message may lie in Current_Occurrence, which the preparation copies but never changes.
  Exception_Occurrence& x = Begin_Raise(e, source);
  Set_Message(x, message);
  if (defer) Soft_Links.Abort_Defer();
  return x;
}

// The same with a location message.
ZORVEL_RAISE_CODE
Exception_Occurrence& Ready_With_Location(Exception_Id e, const char* file, int32_t line,
                                          const char* words) {
  std::array<char, Max_Message_Length> message;
  const int32_t length = detail::Build_Location_Message(message, file, line, words);
  return Ready_With_Message(e, {message.data(), static_cast<std::size_t>(length)}, true);
}

// The steps of a re-raise of a copy of source before its throw.
ZORVEL_RAISE_CODE
Exception_Occurrence& Ready_Copy(const Exception_Occurrence& source, bool defer) {
  Exception_Occurrence& x = Current_Occurrence();
  Prepare_For_Propagation(x);
  Save_Occurrence(x, source);
  if (defer) Soft_Links.Abort_Defer();
  return x;
}

// Set from the start of a fault's raise to its throw, which may instead be the Storage_Error of
// a refused state; each thread raises its own faults.
thread_local bool Raising_Fault = false;

// The last step of every raise, written into each raise entry: the traceback, when they are on,
// and the throw.
[[noreturn, gnu::always_inline]] inline void Propagate(Exception_Occurrence& x) {
  Call_Chain(x);
  const bool from_fault = Raising_Fault;
  Raising_Fault = false;
  throw Propagation(x, from_fault);
}

// Makes the occurrence that was current before state's raise current again, or, when a newer
// exception is propagating, takes state out of the chain so that the newer one replaces it.
void Release(Propagation_State* state) noexcept {
  Exception_Occurrence& current = Current_Occurrence();
  if (current.Private_Data == state) {
    if (state->has_saved)
      current = state->saved;
    else
      current.Private_Data = nullptr;
  } else {
    for (Propagation_State* newer = current.Private_Data; newer != nullptr && newer->has_saved;
         newer = newer->saved.Private_Data) {
      if (newer->saved.Private_Data == state) {
        newer->saved = state->saved;
        newer->has_saved = state->has_saved;
        break;
      }
    }
  }
  Give_Back(state);
}

}  // namespace

Exception_Id Check_Exception(Check_Code code) {
  return Check_Of(code).exception;
}
const char* Check_Words(Check_Code code) {
  return Check_Of(code).words;
}

// ---------------------------------------------------------------------------------------------

ZORVEL_RAISE_CODE
void Raise_Exception(Exception_Id e, std::string_view message) {
  if (e != Null_Id) Propagate(Ready_With_Message(e, message, true));
}

ZORVEL_RAISE_CODE
void Raise_Exception_Always(Exception_Id e, std::string_view message) {
  Propagate(Ready_With_Message(e, message, true));
}

ZORVEL_RAISE_CODE
void Raise_Exception_No_Defer(Exception_Id e, std::string_view message) {
  Propagate(Ready_With_Message(e, message, false));
}

ZORVEL_RAISE_CODE
void Raise_With_Msg(Exception_Id e) {
  Exception_Occurrence& x = Begin_Raise(e);
  Soft_Links.Abort_Defer();
  Propagate(x);
}

namespace detail {

int32_t Build_Location_Message(std::array<char, Max_Message_Length>& message, const char* file,
                               int32_t line, const char* words) {
  int32_t length = 0;
  auto append = [&](const char* text) {
    const auto count = std::min<std::size_t>(std::strlen(text), Max_Message_Length - length);
    std::memcpy(message.data() + length, text, count);
    length += static_cast<int32_t>(count);
  };
  append(file);
  if (line > 0) {
    char digits[12];
    int32_t count = 0;
    for (int32_t rest = line; rest > 0; rest /= 10)
      digits[count++] = static_cast<char>('0' + rest % 10);
    if (length + 1 + count <= Max_Message_Length) {
      message[length++] = ':';
      while (count > 0) message[length++] = digits[--count];
    }
  }
  if (words != nullptr && length <= Max_Message_Length - 2) {
    message[length++] = ' ';
    append(words);
  }
  return length;
}

ZORVEL_RAISE_CODE
void Raise_With_Location_And_Msg(Exception_Id e, const char* file, int32_t line,
                                 const char* words) {
  Propagate(Ready_With_Location(e, file, line, words));
}

}  // namespace detail

using detail::Build_Location_Message;

ZORVEL_RAISE_CODE
void Raise_Constraint_Error(const char* file, int32_t line) {
  Propagate(Ready_With_Location(Constraint_Error, file, line, nullptr));
}
ZORVEL_RAISE_CODE
void Raise_Constraint_Error_Msg(const char* file, int32_t line, const char* words) {
  Propagate(Ready_With_Location(Constraint_Error, file, line, words));
}
ZORVEL_RAISE_CODE
void Raise_Program_Error(const char* file, int32_t line) {
  Propagate(Ready_With_Location(Program_Error, file, line, nullptr));
}
ZORVEL_RAISE_CODE
void Raise_Program_Error_Msg(const char* file, int32_t line, const char* words) {
  Propagate(Ready_With_Location(Program_Error, file, line, words));
}
ZORVEL_RAISE_CODE
void Raise_Storage_Error(const char* file, int32_t line) {
  Propagate(Ready_With_Location(Storage_Error, file, line, nullptr));
}
ZORVEL_RAISE_CODE
void Raise_Storage_Error_Msg(const char* file, int32_t line, const char* words) {
  Propagate(Ready_With_Location(Storage_Error, file, line, words));
}

namespace detail {

ZORVEL_RAISE_CODE
Exception_Occurrence& Ready_Check_Failure(Check_Code code, const char* file, int32_t line) {
  const Check_Entry& check = Check_Of(code);
  Exception_Occurrence& x = Ready_With_Location(check.exception, file, line, check.words);
  Call_Chain(x);
  return x;
}

}  // namespace detail

ZORVEL_RAISE_CODE
void Raise_Check_Failure(Check_Code code, const char* file, int32_t line) {
  detail::Raise_Check_Failure_Here(code, file, line);
}

ZORVEL_RAISE_CODE
void Raise_From_Signal_Handler(Exception_Id e, const char* text) {
  std::array<char, Max_Message_Length> message;
  const int32_t length = Build_Location_Message(message, text, 0, nullptr);
  Raising_Fault = true;
  Propagate(Ready_With_Message(e, {message.data(), static_cast<std::size_t>(length)}, true,
                               State_Source::Reserve));
}

// ---------------------------------------------------------------------------------------------

ZORVEL_RAISE_CODE
void Reraise() {
  // The occurrence being handled goes on with the state it has, as a C++ rethrow keeps its
  // object: re-raising asks the heap for nothing, so it cannot turn into a Storage_Error.
  Exception_Occurrence& x = Current_Occurrence();
  if (x.Private_Data == nullptr)
    Prepare_For_Propagation(x);
  else
    ++x.Private_Data->handles;
  Soft_Links.Abort_Defer();
  Propagate(x);
}

ZORVEL_RAISE_CODE
void Reraise_Occurrence(const Exception_Occurrence& x) {
  if (x.Id != Null_Id) Propagate(Ready_Copy(x, true));
}

ZORVEL_RAISE_CODE
void Reraise_Occurrence_Always(const Exception_Occurrence& x) {
  Propagate(Ready_Copy(x, true));
}

ZORVEL_RAISE_CODE
void Reraise_Occurrence_No_Defer(const Exception_Occurrence& x) {
  Propagate(Ready_Copy(x, false));
}

void Save_Occurrence(Exception_Occurrence& target, const Exception_Occurrence& source) {
  if (&target == &source) return;
  target.Id = source.Id;
  target.Msg_Length = source.Msg_Length;
  target.Num_Tracebacks = source.Num_Tracebacks;
  target.Pid = source.Pid;
  target.Cleanup_Flag = source.Cleanup_Flag;
  std::copy_n(source.Msg.begin(), source.Msg_Length, target.Msg.begin());
  std::copy_n(source.Tracebacks.begin(), source.Num_Tracebacks, target.Tracebacks.begin());
}

Exception_Occurrence* Save_Occurrence(const Exception_Occurrence& source) {
  auto* target = new (Alloc(sizeof(Exception_Occurrence))) Exception_Occurrence{};
  Save_Occurrence(*target, source);
  return target;
}

void Transfer_Occurrence(Exception_Occurrence& target, const Exception_Occurrence& source) {
  // The target is not thrown here, so it gets no propagation state of its own: its fields are
  // prepared as a raise would prepare them, and the copy follows.
  target.Exception_Raised = false;
  target.Num_Tracebacks = 0;
  target.Pid = Local_Partition_ID;
  target.Cleanup_Flag = false;
  Save_Occurrence(target, source);
}

// ---------------------------------------------------------------------------------------------

Propagation::Propagation(const Exception_Occurrence& x, bool from_fault) noexcept
    : id_(x.Id), state_(x.Private_Data), from_fault_(from_fault) {
  // Made, a fault's thrown object shows that its raise asks the allocator for nothing more.
  if (from_fault_) Fault_Thrown();
  std::size_t length = 0;
  auto append = [&](std::string_view text) {
    const std::size_t count = std::min(text.size(), What_Length - length);
    std::memcpy(what_.data() + length, text.data(), count);
    length += count;
  };
  if (id_ != Null_Id) append(Full_Name_Of(id_));
  if (x.Msg_Length != 0) {
    append(" : ");
    append(x.Message());
  }
  what_[length] = '\0';
}

Propagation::Propagation(const Propagation& other) noexcept
    : std::exception(other),
      id_(other.id_),
      state_(other.state_),
      from_fault_(other.from_fault_),
      what_(other.what_) {
  if (state_ != nullptr) ++state_->handles;
}

Propagation::~Propagation() {
  if (state_ != nullptr && --state_->handles == 0) Release(state_);
}

bool Choice::Matches(Exception_Id id) const {
  switch (kind_) {
    case Kind::Identity:
      return id_ == id;
    case Kind::All_Others:
      return true;
    case Kind::Others:
      return id == Null_Id || !id->Not_Handled_By_Others;
  }
  return false;
}

bool Handles(const Propagation& raised, std::initializer_list<Choice> choices) {
  const bool caught = std::any_of(choices.begin(), choices.end(), [&](const Choice& choice) {
    return choice.Matches(raised.Id());
  });
  if (caught && raised.from_fault_) Fault_Handled();
  if (caught) Notify_Handled_Exception();
  return caught;
}

// ---------------------------------------------------------------------------------------------

Exception_Id Exception_Identity(const Exception_Occurrence& x) {
  return x.Id;
}

ZORVEL_RAISE_CODE
std::string_view Exception_Name(Exception_Id id) {
  if (id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-except", 697);
  return Full_Name_Of(id);
}

ZORVEL_RAISE_CODE
std::string_view Exception_Name(const Exception_Occurrence& x) {
  return Exception_Name(x.Id);
}

ZORVEL_RAISE_CODE
std::string_view Exception_Name_Simple(const Exception_Occurrence& x) {
  // The name after its last dot; a dot that ends the name is no cut.
  const std::string_view name = Exception_Name(x);
  const std::size_t dot = name.size() < 2 ? name.npos : name.rfind('.', name.size() - 2);
  return dot == name.npos ? name : name.substr(dot + 1);
}

ZORVEL_RAISE_CODE
std::string Exception_Message(const Exception_Occurrence& x) {
  if (x.Id == Null_Id) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-except", 684);
  return std::string(x.Message());
}

namespace {
// Every character of a full name keeps its code in the wide forms.
template <class Wide>
Wide Widen(std::string_view name) {
  Wide wide;
  wide.reserve(name.size());
  for (unsigned char c : name) wide.push_back(c);
  return wide;
}
}  // namespace

ZORVEL_RAISE_CODE
std::u16string Wide_Exception_Name(Exception_Id id) {
  return Widen<std::u16string>(Exception_Name(id));
}
ZORVEL_RAISE_CODE
std::u16string Wide_Exception_Name(const Exception_Occurrence& x) {
  return Wide_Exception_Name(x.Id);
}
ZORVEL_RAISE_CODE
std::u32string Wide_Wide_Exception_Name(Exception_Id id) {
  return Widen<std::u32string>(Exception_Name(id));
}
ZORVEL_RAISE_CODE
std::u32string Wide_Wide_Exception_Name(const Exception_Occurrence& x) {
  return Wide_Wide_Exception_Name(x.Id);
}

std::string EId_To_String(Exception_Id id) {
  return id == Null_Id ? std::string() : std::string(Exception_Name(id));
}

Exception_Id String_To_EId(std::string_view s) {
  return s.empty() ? Null_Id : Internal_Exception(s, true);
}

}  // namespace zorvel
