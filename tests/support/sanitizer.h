#pragma once
// Whether this build runs under AddressSanitizer: its shadow memory makes
// peak-memory figures meaningless, and it runs code several times slower.

namespace tolvern::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// A time limit in milliseconds, as the product build must keep it; longer
// under the sanitizer.
inline constexpr int timeLimitMs(int ms) {
    return kUnderSanitizer ? ms * 5 : ms;
}

}  // namespace tolvern::test
