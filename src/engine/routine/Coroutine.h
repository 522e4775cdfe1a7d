#pragma once
// The standard library's coroutine support under one name. Most libraries have <coroutine>; the libc++
// of the browser build's toolchain (14) has only <experimental/coroutine>, with the same names in
// std::experimental. Routines include this header and spell the names engine::coro::...

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::coroutine_traits;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#else
#error "This compiler's standard library has no coroutine support; routines need C++20 coroutines."
#endif
