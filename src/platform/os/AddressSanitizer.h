#pragma once
// QLK_ADDRESS_SANITIZER is defined in a build under AddressSanitizer, and QLK_THREAD_SANITIZER in
// one under ThreadSanitizer, whichever compiler made it.
#if defined(__SANITIZE_ADDRESS__)
#define QLK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define QLK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QLK_THREAD_SANITIZER 1
#endif
#endif
