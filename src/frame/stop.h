// The end the system asks for (SIGTERM, SIGHUP, SIGINT): it is taken where
// the program next reads a key, so an update that is running finishes first;
// an update that is waiting for the user there is rolled back as any failed
// update is. The program then ends through its one exit, without a message
// that waits for a key, and the terminal is given back as it was found.
#pragma once

#include "xbase/runtime.h"

namespace frame {

// Ends the program for the signal (never returns).
[[noreturn]] void endOnRequest(xb::Runtime& rt, int signal);

}  // namespace frame
