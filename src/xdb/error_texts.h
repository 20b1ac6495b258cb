// Romanian words for what the operating system said about a file, for the
// messages a user reads (the engine's own English text goes to the error log).
#pragma once

#include <string>

namespace xdb {

// By errno: "o parte a caii nu este un director", "discul este plin", ...
std::string systemErrorText(int osError);

}  // namespace xdb
