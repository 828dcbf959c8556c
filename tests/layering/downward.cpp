// Planted for the include-rule test: image may use the floors below it.
#include <vector>
#include "base/messages.h"
#include "image/layer.h"
#include "resource/resources.h"
