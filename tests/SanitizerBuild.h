// Tells a test whether it runs in a sanitizer build, where the code runs many times slower and
// the sanitizer brings its own allocator (GCC names the sanitizers with macros, Clang with features).
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VIREO_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VIREO_SANITIZER_BUILD 1
#endif
#endif

namespace testbuild {
#ifdef VIREO_SANITIZER_BUILD
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
} // namespace testbuild
