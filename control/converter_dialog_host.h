// The property page's resources for the host's dialog model: dialog IDD_CONVERTERPROP
// and string IDS_CONVERTERPROP_TITLE from the shared description. Host builds only
// (Windows builds take both from the resource script).
#pragma once

#include "control/converter_dialog.h"
#include "platform/win32.h"

#define ZM_HOST_DIALOG_ITEM(text, id, cls, style, x, y, cx, cy) \
  {L"" text, id, L"" cls, static_cast<DWORD>(style), x, y, cx, cy},

// Registers both resources for the module hInstance.
inline void HostRegisterConverterPropResources(HINSTANCE hInstance) {
  static const HostDialogItem kItems[] = {ZM_CONVERTERPROP_CONTROLS(ZM_HOST_DIALOG_ITEM)};
  static const HostDialogTemplate kDialog = {static_cast<DWORD>(ZM_CONVERTERPROP_STYLE),
                                             ZM_CONVERTERPROP_RECT, kItems,
                                             static_cast<int>(sizeof kItems / sizeof kItems[0])};
  HostRegisterDialog(hInstance, IDD_CONVERTERPROP, &kDialog);
  HostRegisterString(hInstance, IDS_CONVERTERPROP_TITLE, L"" ZM_CONVERTERPROP_TITLE);
}

#undef ZM_HOST_DIALOG_ITEM
