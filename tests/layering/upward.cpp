// Planted for the include-rule test: image may not use the engine above it.
#include "base/messages.h"
#include "engine/engine.h"
