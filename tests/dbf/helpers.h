// Shared fixtures for the table tests: a scratch directory and small tables.
#pragma once

#include <string>

#include "dbf/table.h"

namespace dbftest {

// A fresh directory under the system temp dir, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// prefix followed by the decimal digits of n.
std::string numbered(const char* prefix, long n);

// Key function of a character field, as the layer above would compile it.
dbf::KeyFunction fieldKey(const char* name);

}  // namespace dbftest
