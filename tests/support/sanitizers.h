// Whether the tests run under AddressSanitizer, which makes each process
// start and run many times slower and reserves address space of its own:
// loops of many runs take fewer there, and memory limits are not tried.
#ifndef FLEETSCAN_TESTS_SUPPORT_SANITIZERS_H_
#define FLEETSCAN_TESTS_SUPPORT_SANITIZERS_H_

namespace fleetscan::testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_SANITIZERS_H_
