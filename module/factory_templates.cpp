// The classes this module serves: the filter and its property page.
#include "baseclasses/class_factory.h"
#include "control/converter_prop.h"
#include "filter/framerate_converter.h"
#include "include/ZMFramerateConverter.h"
#include "module/setup_data.h"

CFactoryTemplate g_Templates[] = {
    {L"Zelmar Frame Rate Converter", &CLSID_ZMFramerateConverter,
     CFramerateConverter::CreateInstance, nullptr, &sudFramerateConverter},
    {L"Zelmar Frame Rate Property Page", &CLSID_ZMConverterProp, CZMConverterProp::CreateInstance,
     nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
