// Compiled with the include path of a command family and one header named by the build: proves
// which headers a file under services/ can and cannot include (see CMakeLists.txt here).
#include ZELMORA_PROBE_HEADER

int zelmora_layering_probe() { return 0; }
