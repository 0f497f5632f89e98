// The module's counts of objects and locks under factories used from many threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "baseclasses/class_factory.h"
#include "baseclasses/module_entry.h"
#include "tests/module/test_templates.h"

namespace {

using test_templates::kClsidPlain;

// Each thread takes its own factory, locks the module, makes and drops objects and
// unlocks; the module can unload only once every thread is done.
TEST(ClassFactoryThreads, CountsStayBalancedAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  IClassFactory* pHeld = nullptr;
  ASSERT_EQ(DllGetClassObject(kClsidPlain, IID_IClassFactory, reinterpret_cast<void**>(&pHeld)),
            S_OK);

  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; i++) {
        IClassFactory* pFactory = nullptr;
        if (DllGetClassObject(kClsidPlain, IID_IClassFactory,
                              reinterpret_cast<void**>(&pFactory)) != S_OK) {
          failures[t]++;
          continue;
        }
        pFactory->LockServer(TRUE);
        IUnknown* pObject = nullptr;
        if (pFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&pObject)) ==
            S_OK) {
          pObject->Release();
        } else {
          failures[t]++;
        }
        pFactory->LockServer(FALSE);
        pFactory->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  pHeld->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

}  // namespace
