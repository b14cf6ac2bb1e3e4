#pragma once
// Calls into the closed library so that a structured exception it raises and does not handle
// itself (an access violation, a RaiseException of its own) ends the call, not the host.

#include <windows.h>

namespace archost {

using GuardedFunction = int (*)(void* context);

// Runs function(context) and stores its result. Returns false when a structured exception
// left the call: the call is abandoned where it stood, `result` is left alone and the code of
// the exception is in `exceptionCode`. Not reentrant: the host has one thread and one call
// into the library at a time.
[[nodiscard]] bool CallGuarded(GuardedFunction function, void* context, int& result, DWORD& exceptionCode) noexcept;

// CallGuarded for a callable taking no arguments and returning the int to store, e.g. a lambda
// that binds the library function's arguments by reference.
template <typename Callable>
[[nodiscard]] bool CallGuarded(Callable& callable, int& result, DWORD& exceptionCode) noexcept
{
    return CallGuarded([](void* context) { return static_cast<int>((*static_cast<Callable*>(context))()); },
                       &callable, result, exceptionCode);
}

}  // namespace archost
