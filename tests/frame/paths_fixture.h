// Shared helpers of the path, file and memo tests: a runtime with the frame
// registered, a temporary directory, and a check of the program's exit.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "frame/frame.h"
#include "xbase/runtime.h"

namespace frametest {

struct FrameRuntime {
  xb::Runtime rt;
  FrameRuntime() {
    xb::registerBuiltins(rt);
    frame::registerFrame(rt);
  }
  std::string evalStr(const std::string& expr) {
    xb::Value v = rt.evalText(expr);
    EXPECT_TRUE(v.isString()) << expr;
    return v.isString() ? v.asString() : "";
  }
  bool evalBool(const std::string& expr) {
    xb::Value v = rt.evalText(expr);
    EXPECT_TRUE(v.isLogical()) << expr;
    return v.asBool();
  }
};

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "frametest.XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs body, expecting the program's exit with this level and message.
inline void expectExit(const std::function<void()>& body, int level, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "expected the program to end with: " << message;
  } catch (const xb::ProgramExit& x) {
    EXPECT_EQ(x.level, level) << message;
    EXPECT_EQ(x.message, message);
  }
}

// Sets an environment variable for one scope, restoring the old value.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

}  // namespace frametest
