// The filter's construction under memory pressure: whichever allocation of it fails, the
// creation reports the failure (never S_OK), and what was made is released cleanly.
#include <gtest/gtest.h>

#include "filter/framerate_converter.h"
#include "tests/support/failing_new.h"

namespace {

TEST(ConstructionFaultTest, EveryFailedAllocationIsReported) {
  long nFailures = 0;
  for (long n = 0;; ++n) {
    ASSERT_LT(n, 1000) << "the construction never got through";
    failing_new::FailAfter(n);
    HRESULT hr = E_FAIL;
    CUnknown* pUnknown = CFramerateConverter::CreateInstance(nullptr, &hr);
    const bool bFailed = failing_new::Stop();
    if (pUnknown != nullptr) {
      pUnknown->NonDelegatingAddRef();
      pUnknown->NonDelegatingRelease();
    }
    if (!bFailed) {
      // Every nothrow allocation of the construction has been failed once.
      EXPECT_EQ(hr, S_OK);
      EXPECT_NE(pUnknown, nullptr);
      break;
    }
    ++nFailures;
    EXPECT_EQ(hr, E_OUTOFMEMORY) << "allocation " << n;
  }
  // The object and both pin names at least.
  EXPECT_GE(nFailures, 3);
}

}  // namespace
