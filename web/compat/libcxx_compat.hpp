// The C++20 pieces the WebAssembly toolchain's standard library (the libc++ that comes with
// Debian's emscripten 3.1.6) does not have yet, filled in so the project's sources build unchanged:
//
// - std::from_chars for float and double, which the record readers and the period grids use for
//   every number. fast_float is the implementation GCC's own library uses for it: the same
//   correctly rounded result for the same digits, and the same rules (no leading '+' or white
//   space, no hex prefix in the general form).
// - std::to_chars for float and double, with which periods are printed: the shortest forms (plain,
//   fixed, scientific) from the shortest round-trip digits, and the forms with a precision as
//   printf writes them. Defined in libcxx_compat.cc, linked into the program.
// - std::jthread and std::stop_token, which the batch pool and the progress line name. The page
//   computes on one thread (its own Web Worker); these only have to compile and behave as a thread
//   that is joined on destruction, with a stop flag.
//
// Every definition is guarded by the library's feature macro, so a newer toolchain that has the
// real thing uses it and this header adds nothing.
#pragma once

#include <version>

#include <charconv>
#include <system_error>

#if !defined(__cpp_lib_to_chars)
#include <cmath>

#include <fast_float/fast_float.h>

namespace std {
namespace torvek_compat {
// fast_float rounds a number too large for the type to infinity and one too small to zero; the
// standard (and GCC's library) call both result_out_of_range and leave the value alone.
template <typename T>
from_chars_result parse(const char* first, const char* last, T& value, chars_format format) {
  fast_float::chars_format ff = fast_float::chars_format::general;
  if (format == chars_format::scientific) ff = fast_float::chars_format::scientific;
  if (format == chars_format::fixed) ff = fast_float::chars_format::fixed;
  T parsed{};
  const fast_float::from_chars_result r = fast_float::from_chars(first, last, parsed, ff);
  if (r.ec != errc()) return {r.ptr, r.ec};
  bool spelled_infinity = false;
  bool nonzero_digit = false;
  for (const char* p = first; p != r.ptr; ++p) {
    if (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N') spelled_infinity = true;
    if (*p == 'e' || *p == 'E') break;
    if (*p >= '1' && *p <= '9') nonzero_digit = true;
  }
  if ((std::isinf(parsed) && !spelled_infinity) || (parsed == 0 && nonzero_digit)) {
    return {r.ptr, errc::result_out_of_range};
  }
  value = parsed;
  return {r.ptr, errc()};
}
}  // namespace torvek_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  return torvek_compat::parse(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
  return torvek_compat::parse(first, last, value, format);
}

to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, float value);
to_chars_result to_chars(char* first, char* last, double value, chars_format format);
to_chars_result to_chars(char* first, char* last, float value, chars_format format);
to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision);
to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision);
}  // namespace std
#endif

#if !defined(__cpp_lib_jthread)
#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace std {

class stop_token {
 public:
  stop_token() = default;
  explicit stop_token(shared_ptr<atomic<bool>> flag) : flag_(std::move(flag)) {}
  bool stop_requested() const noexcept { return flag_ && flag_->load(); }
  bool stop_possible() const noexcept { return static_cast<bool>(flag_); }

 private:
  shared_ptr<atomic<bool>> flag_;
};

class jthread {
 public:
  jthread() noexcept = default;
  template <typename F, typename... Args>
  requires(!is_same_v<remove_cvref_t<F>, jthread>) explicit jthread(F&& f, Args&&... args)
      : flag_(make_shared<atomic<bool>>(false)) {
    if constexpr (is_invocable_v<decay_t<F>, stop_token, decay_t<Args>...>) {
      thread_ = thread(std::forward<F>(f), stop_token(flag_), std::forward<Args>(args)...);
    } else {
      thread_ = thread(std::forward<F>(f), std::forward<Args>(args)...);
    }
  }
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&& other) noexcept {
    if (this != &other) {
      stop_and_join();
      thread_ = std::move(other.thread_);
      flag_ = std::move(other.flag_);
    }
    return *this;
  }
  ~jthread() { stop_and_join(); }

  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }
  bool request_stop() noexcept {
    if (!flag_) return false;
    return !flag_->exchange(true);
  }
  stop_token get_stop_token() const noexcept { return stop_token(flag_); }

 private:
  void stop_and_join() {
    if (thread_.joinable()) {
      request_stop();
      thread_.join();
    }
  }
  thread thread_;
  shared_ptr<atomic<bool>> flag_;
};

}  // namespace std
#endif
