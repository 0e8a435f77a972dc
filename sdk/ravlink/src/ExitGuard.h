// Ends what still runs of the layer before the process's static objects are destroyed, the RTSP
// plug-in's among them (it builds them when it is initialised, after this layer's own): sessions
// the host left open are closed, and threads left to finish a given-up open are joined.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace ravlink {

// Keeps a thread that ends by itself and sets `done` last; it is joined soon after, and at the
// latest when the process exits.
void AdoptThread(std::thread thread, std::shared_ptr<const std::atomic<bool>> done);

// Registers the exit handler once. Called after the plug-in has initialised, so that the handler
// runs before the plug-in's static objects are destroyed.
void ArmExitGuard();

}  // namespace ravlink
