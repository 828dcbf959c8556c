// The headless platform: stderr messages, the real clock and environment.
#include "platform/platform.h"

namespace mireta::platform {

HeadlessPlatform::HeadlessPlatform()
    : clock_(make_monotonic_clock()),
      sink_(std::make_unique<StderrMessageSink>()),
      env_(std::make_unique<ProcessEnvironment>()),
      spawner_(std::make_unique<PosixSpawner>()) {}

}  // namespace mireta::platform
