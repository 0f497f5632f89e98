/*
 * Fills the global template table with creation routines that succeed, hand back nothing, fail, or
 * fail while still returning an object. The routines pass their outcome through one recorder, so
 * g_calls tells how many creations ran and which outer unknown came last. Those records add up
 * until Reset is called.
 */
#include "tests/module/test_templates.h"

namespace test_templates {

Calls g_calls;

namespace {

class CTestObject : public CUnknown {
 public:
  explicit CTestObject(LPUNKNOWN pUnkOuter) : CUnknown(TEXT("test object"), pUnkOuter) {}
};

// Counts the attempt even when pObject is null, so refused creations show in nCreated as well.
CUnknown* Record(LPUNKNOWN pUnkOuter, CUnknown* pObject) {
  g_calls.nCreated++;
  g_calls.pLastOuter = pUnkOuter;
  return pObject;
}

CUnknown* WINAPI CreatePlain(LPUNKNOWN pUnkOuter, HRESULT* /*phr*/) {
  return Record(pUnkOuter, new CTestObject(pUnkOuter));
}

CUnknown* WINAPI CreateNothing(LPUNKNOWN pUnkOuter, HRESULT* /*phr*/) {
  return Record(pUnkOuter, nullptr);
}

CUnknown* WINAPI CreateFailing(LPUNKNOWN pUnkOuter, HRESULT* phr) {
  *phr = kCreateError;
  return Record(pUnkOuter, nullptr);
}

CUnknown* WINAPI CreateFailingWithObject(LPUNKNOWN pUnkOuter, HRESULT* phr) {
  *phr = kCreateError;
  return Record(pUnkOuter, new CTestObject(pUnkOuter));
}

// Copies the CLSID, so pClsid must not be null but need not outlive the call.
void WINAPI InitFilter(BOOL bLoading, const CLSID* pClsid) {
  g_calls.initLoading.push_back(bLoading);
  g_calls.initClsid.push_back(*pClsid);
}

const AMOVIESETUP_MEDIATYPE kTypes[3] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
};

// A count of 1 with kTypes + 1 gives the second pin just the YUY2 entry; the first lists all
// three.
const AMOVIESETUP_PIN kPins[2] = {
    {L"In", TRUE, FALSE, TRUE, FALSE, &kClsidPlain, L"Out", 3, kTypes},
    {L"Out", FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, L"In", 1, kTypes + 1},
};

}  // namespace

const AMOVIESETUP_FILTER kFilterSetup = {&kClsidFilter, L"Test Filter", 0x00200000, 2, kPins};

}  // namespace test_templates

using namespace test_templates;

CFactoryTemplate g_Templates[] = {
    {L"Plain", &kClsidPlain, CreatePlain, nullptr, nullptr},
    {L"Test Filter", &kClsidFilter, CreatePlain, InitFilter, &kFilterSetup},
    {L"No Object", &kClsidNoObject, CreateNothing, nullptr, nullptr},
    {L"Fails", &kClsidFails, CreateFailing, nullptr, nullptr},
    {L"Fails With Object", &kClsidFailsWithObject, CreateFailingWithObject, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
