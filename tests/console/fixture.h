// A console on a 25x80 virtual device, and code-page text helpers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/virtual_terminal.h"

namespace contest {

// UTF-8 source text as console (852) bytes.
inline std::string cp852(const char* utf8) { return con::codepage(852).from_utf8(utf8); }

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : c(device()) {}

  con::VirtualTerminal* vt = nullptr;
  con::Console c;

 private:
  std::unique_ptr<con::Backend> device() {
    auto v = std::make_unique<con::VirtualTerminal>(25, 80);
    vt = v.get();
    return v;
  }
};

}  // namespace contest
