// Compiled as part of one layer, this file includes the header named by ZM_HEADER: it
// compiles when the layer may use that header's folder and fails when the include runs
// up the layers.
#include ZM_HEADER
