/*
 * Gives the table tests a scratch directory that deletes itself, whole-file reads and writes in
 * binary mode, numbered strings, and a key function over one named field.
 */
#include "helpers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dbftest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "dbftest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string numbered(const char* prefix, long n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

dbf::KeyFunction fieldKey(const char* name) {
  std::string n = name;
  int idx = -1;
  // The name is looked up on the first call only; mutable lets the closure keep the position in
  // its own idx.
  return [n, idx](dbf::Table& t) mutable {
    if (idx < 0) idx = t.fieldIndex(n);
    return std::string(t.raw(static_cast<size_t>(idx)));
  };
}

}  // namespace dbftest
