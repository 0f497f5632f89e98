/* A client written in C: registers the module with regsvr32, creates the filter through COM,
 * sets and reads back the output rate and the mode through the lpVtbl form of the public header,
 * arms the fill frames, and unregisters the module. Exits 0 when every step answers as it should,
 * else the number of the first step that did not. */
#include "ZMFramerateConverter.h"

#include <stdio.h>

static int Regsvr32(const wchar_t* options) {
  wchar_t command[1024];
  STARTUPINFOW si;
  PROCESS_INFORMATION pi;
  DWORD code = 1;
  _snwprintf(command, sizeof command / sizeof command[0] - 1, L"regsvr32.exe /s %ls \"%ls\"",
             options, L"" ZM_WINE_MODULE);
  command[sizeof command / sizeof command[0] - 1] = 0;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 1;
  WaitForSingleObject(pi.hProcess, 60000);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return (int)code;
}

static int UseTheFilter(void) {
  IZMFramerateConverter* settings = NULL;
  IZMFillFrame* fill = NULL;
  float rate = 0.0f;
  int mode = -1;
  int failed = 0;
  if (FAILED(CoCreateInstance(&CLSID_ZMFramerateConverter, NULL, CLSCTX_INPROC_SERVER,
                              &IID_IZMFramerateConverter, (void**)&settings))) {
    return 10;
  }
  if (settings->lpVtbl->SetOutputFramerate(settings, 25.0f) != S_OK) failed = 11;
  if (!failed && (settings->lpVtbl->GetOutputFramerate(settings, &rate) != S_OK || rate != 25.0f))
    failed = 12;
  if (!failed && settings->lpVtbl->SetOutputFramerate(settings, 0.0f) != E_INVALIDARG) failed = 13;
  if (!failed && settings->lpVtbl->SetCombineMode(settings, ZMCOMBINE_Field, 0) != S_OK)
    failed = 14;
  if (!failed &&
      (settings->lpVtbl->GetCombineMode(settings, &mode, 0) != S_OK || mode != ZMCOMBINE_Field)) {
    failed = 15;
  }
  if (!failed &&
      settings->lpVtbl->QueryInterface(settings, &IID_IZMFillFrame, (void**)&fill) != S_OK)
    failed = 16;
  if (!failed && fill->lpVtbl->SetFillFrame(fill, ZMFILL_Gaps, -1) != S_OK) failed = 17;
  if (fill) fill->lpVtbl->Release(fill);
  settings->lpVtbl->Release(settings);
  return failed;
}

int main(void) {
  int failed;
  if (FAILED(CoInitialize(NULL))) return 1;
  failed = Regsvr32(L"") != 0 ? 2 : UseTheFilter();
  CoUninitialize();
  if (Regsvr32(L"/u") != 0 && !failed) failed = 3;
  if (failed) printf("step %d failed\n", failed);
  return failed;
}
