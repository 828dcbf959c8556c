// Planted for the include-rule test: resource sits below image.
#include "image/layer.h"
