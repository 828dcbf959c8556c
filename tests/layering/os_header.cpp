// Planted for the include-rule test: OS headers belong to platform only.
#include <unistd.h>
