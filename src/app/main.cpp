// dolma [--upgrade] [DATA_DIRECTORY] [$ | BATCH_CODE]
// Starts the program on a data directory; a directory that does not exist
// yet is created ready for use. --upgrade adds the tables an older data
// directory lacks; without it the missing tables are only reported.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/setup.h"
#include "frame/frame.h"
#include "frame/schema.h"
#include "shell/mainproc.h"

namespace {

bool hasCatalogue(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/FILES.DBF").c_str(), &st) == 0 || ::stat((dir + "/files.dbf").c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool upgrade = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--upgrade") == 0)
      upgrade = true;
    else
      args.emplace_back(argv[i]);
  }
  std::string dir = args.empty() ? "data" : args[0];
  std::string mode = args.size() > 1 ? args[1] : "";

  frame::Schema& schema = frame::programSchema();
  app::declareAllTables(schema);
  try {
    if (!hasCatalogue(dir)) {
      std::printf("Se creeaza directorul de date %s ...\n", dir.c_str());
      frame::createDataDirectory(schema, dir);
    } else if (upgrade) {
      for (auto& a : frame::createDataDirectory(schema, dir)) std::printf("Tabela adaugata: %s\n", a.c_str());
    } else {
      auto missing = frame::missingTables(schema, dir);
      if (!missing.empty()) {
        std::fprintf(stderr, "Lipsesc din directorul de date:");
        for (auto& m : missing) std::fprintf(stderr, " %s", m.c_str());
        std::fprintf(stderr, "\nPorniti programul cu --upgrade pentru a le adauga.\n");
      }
    }
  } catch (std::exception& e) {
    std::fprintf(stderr, "Directorul de date %s nu poate fi pregatit: %s\n", dir.c_str(), e.what());
    return 1;
  }

  xb::Runtime rt;
  app::registerAll(rt);
  app::Screen screen(rt);
  int level = 0;
  try {
    shell::runMain(rt, dir, mode);
  } catch (xb::ProgramExit& x) {
    level = x.level;
  } catch (xb::XbError& e) {
    frame::consoleLine(rt, std::string("EROARE: ") + e.what());
    level = 3;
  }
  screen.close();
  for (auto& l : frame::state(rt).consoleLines) std::printf("%s\n", l.c_str());
  return level;
}
