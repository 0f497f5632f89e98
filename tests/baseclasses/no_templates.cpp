// The base classes' registration refers to a module's factory template table; the base
// class tests are no module and list no classes.
#include "baseclasses/class_factory.h"

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;
