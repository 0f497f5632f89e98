// The property page's dialog (IDD_CONVERTERPROP) and title string, described once for
// the Windows resource script and for the host's dialog model. Preprocessor only, so
// that windres can read it. Dimensions are dialog units; styles use the Win32 names.
//
// The resource script builds both resources from it:
//
//   #include <windows.h>
//   #include "control/converter_dialog.h"
//   #define ZM_RC_CONTROL(text, id, cls, style, x, y, cx, cy) CONTROL text, id, cls, style, x, y,
//   cx, cy IDD_CONVERTERPROP DIALOGEX ZM_CONVERTERPROP_RECT STYLE ZM_CONVERTERPROP_STYLE FONT
//   ZM_CONVERTERPROP_FONT_SIZE, ZM_CONVERTERPROP_FONT BEGIN
//     ZM_CONVERTERPROP_CONTROLS(ZM_RC_CONTROL)
//   END
//   STRINGTABLE
//   BEGIN
//     IDS_CONVERTERPROP_TITLE ZM_CONVERTERPROP_TITLE
//   END
//
// C++ code expands ZM_CONVERTERPROP_CONTROLS with a macro of its own, prefixing the
// narrow texts with L"" to make them wide.
#pragma once

#define IDD_CONVERTERPROP 101
#define IDS_CONVERTERPROP_TITLE 102
#define IDC_OUTPUT_FRAMERATE 1014
#define IDC_COMBINE_MODE 1015
#define IDC_FRAME_INTERPOLATION 1016
#define IDC_FRAME_INTERPOLATION_LABEL 1017

#define ZM_CONVERTERPROP_TITLE "Frame Rate"

// x, y, width, height of the dialog
#define ZM_CONVERTERPROP_RECT 0, 0, 290, 168
#define ZM_CONVERTERPROP_STYLE (WS_CHILD | WS_VISIBLE | DS_SETFONT)
#define ZM_CONVERTERPROP_FONT_SIZE 8
#define ZM_CONVERTERPROP_FONT "MS Sans Serif"

#define ZM_CONVERTERPROP_LABEL_STYLE (WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT)
#define ZM_CONVERTERPROP_LIST_STYLE \
  (WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST)

// The controls in creation order: C(text, id, class, style, x, y, width, height).
// A drop-down list's height includes its opened list.
#define ZM_CONVERTERPROP_CONTROLS(C)                                                              \
  C("Output Framerate", -1, "Static", ZM_CONVERTERPROP_LABEL_STYLE, 61, 28, 66, 10)               \
  C("", IDC_OUTPUT_FRAMERATE, "ComboBox", ZM_CONVERTERPROP_LIST_STYLE, 61, 43, 140, 59)           \
  C("Interlace Combination Mode", -1, "Static", ZM_CONVERTERPROP_LABEL_STYLE, 63, 70, 135, 8)     \
  C("", IDC_COMBINE_MODE, "ComboBox", ZM_CONVERTERPROP_LIST_STYLE, 62, 87, 140, 62)               \
  C("Frame Interpolation", IDC_FRAME_INTERPOLATION_LABEL, "Static", ZM_CONVERTERPROP_LABEL_STYLE, \
    63, 114, 135, 8)                                                                              \
  C("", IDC_FRAME_INTERPOLATION, "ComboBox", ZM_CONVERTERPROP_LIST_STYLE, 62, 131, 140, 62)
