// dolma [--upgrade] [DATA_DIRECTORY] [$ | BATCH_CODE]
// Starts the program on a data directory; a directory that does not exist
// yet is created ready for use. --upgrade adds the tables an older data
// directory lacks; without it the missing tables are only reported.
// A new data directory is given the standard configuration, and --upgrade
// adds what an older one lacks of it. --help and --version answer and touch nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/setup.h"
#include "app/standard.h"
#include "dbf/error.h"
#include "frame/errorsys.h"
#include "frame/file_errors.h"
#include "frame/frame.h"
#include "frame/schema.h"
#include "shell/mainproc.h"
#include "shell/shell.h"
#include "xbase/allocator.h"
#include "xdb/workareas.h"

namespace {

bool hasCatalogue(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/FILES.DBF").c_str(), &st) == 0 || ::stat((dir + "/files.dbf").c_str(), &st) == 0;
}

void usage(std::FILE* out) {
  std::fprintf(out,
               "Utilizare: dolma [--upgrade] [DIRECTOR_DATE] [$ | COD_LANSARE]\n"
               "\n"
               "  DIRECTOR_DATE  directorul tabelelor comune tuturor utilizatorilor (implicit ./data);\n"
               "                 unul care nu exista este creat gata de lucru\n"
               "  $              regim de depanare: tabele deschise exclusiv, definitiile\n"
               "                 fisierelor utilizator modificabile\n"
               "  COD_LANSARE    un cod de import/export sau o comanda generala, rulata fara meniu\n"
               "  --upgrade      adauga tabelele si indecsii care lipsesc din directorul de date\n"
               "  --help, -h     acest text\n"
               "  --version      versiunea programului\n"
               "\n"
               "Statia de lucru se numeste prin variabila STATION, de exemplu:\n"
               "  STATION=01 dolma DIRECTOR_DATE (un cod de una sau doua litere sau cifre)\n");
}

// The damaged-file window over an otherwise empty screen, the error log
// written, the file untouched.
int reportDamaged(const dbf::Error& e) {
  xb::Runtime rt;
  app::registerAll(rt);
  app::Screen screen(rt);
  int level = 1;
  frame::state(rt).started = true;  // the screen is there to hold the window
  try {
    frame::reportDamagedFile(rt, *xdb::tableError(e, "DBUSEAREA"));
  } catch (xb::ProgramExit& x) {
    level = x.level;
  }
  screen.close();
  for (auto& l : frame::state(rt).consoleLines) std::printf("%s\n", l.c_str());
  return level;
}

}  // namespace

int main(int argc, char** argv) {
  bool upgrade = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--upgrade") {
      upgrade = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("zDOLMA %s\n", shell::kProgramVersion);
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      // Never a data directory: a mistyped option must not create one.
      std::fprintf(stderr, "Optiune necunoscuta: %s\n\n", a.c_str());
      usage(stderr);
      return 2;
    } else {
      args.push_back(a);
    }
  }
  std::string dir = args.empty() ? "data" : args[0];
  // A directory given a configuration folder asks for the company's data.
  const bool configured = !app::standardConfigDir().empty();
  std::string mode = args.size() > 1 ? args[1] : "";

  xb::tuneAllocator();
  frame::Schema& schema = frame::programSchema();
  app::declareAllTables(schema);
  try {
    if (!hasCatalogue(dir)) {
      std::printf("Se creeaza directorul de date %s ...\n", dir.c_str());
      frame::createDataDirectory(schema, dir);
      app::installStandard(dir, app::standardConfigDir());
    } else if (upgrade) {
      for (auto& a : frame::createDataDirectory(schema, dir)) std::printf("Tabela adaugata: %s\n", a.c_str());
      for (auto& a : app::installStandard(dir, app::standardConfigDir()))
        std::printf("Configurare adaugata: %s\n", a.c_str());
    } else {
      auto missing = frame::missingTables(schema, dir);
      if (!missing.empty()) {
        std::fprintf(stderr, "Lipsesc din directorul de date:");
        for (auto& m : missing) std::fprintf(stderr, " %s", m.c_str());
        std::fprintf(stderr, "\nPorniti programul cu --upgrade pentru a le adauga.\n");
      }
    }
  } catch (dbf::Error& e) {
    const bool damaged = e.code() == dbf::ErrorCode::Corrupt || e.code() == dbf::ErrorCode::Read;
    // On a terminal a damaged catalogue is explained as any damaged table is.
    if (damaged && !e.fileName().empty() && ::isatty(0) && ::isatty(1)) return reportDamaged(e);
    std::fprintf(stderr, "Directorul de date %s nu poate fi pregatit: %s\n", dir.c_str(),
                 frame::fileErrorText(e).c_str());
    return 1;
  } catch (xb::XbError& e) {
    std::fprintf(stderr, "Directorul de date %s nu poate fi pregatit: %s\n", dir.c_str(),
                 frame::fileErrorText(*e.err).c_str());
    return 1;
  } catch (std::exception& e) {
    std::fprintf(stderr, "Directorul de date %s nu poate fi pregatit: %s\n", dir.c_str(), e.what());
    return 1;
  }

  xb::Runtime rt;
  app::registerAll(rt);
  app::Screen screen(rt);
  int level = 0;
  try {
    // On a terminal a configured directory asks for the company's data first,
    // at each start until they are given.
    shell::runMain(rt, dir, mode, configured && ::isatty(0) && ::isatty(1));
  } catch (xb::ProgramExit& x) {
    level = x.level;
  } catch (xb::XbError& e) {
    frame::consoleLine(rt, std::string("EROARE: ") + e.what());
    level = 3;
  } catch (dbf::Error& e) {
    // A table's error no handler saw (a full disk, a damaged index): reported as the error
    // handler reports it, the open transaction rolled back first when the disk is full.
    level = 3;
    try {
      frame::raiseTableError(rt, e, "");
    } catch (xb::ProgramExit& x) {
      level = x.level;
    } catch (std::exception& again) {
      frame::consoleLine(rt, std::string("EROARE: ") + again.what());
    }
  } catch (std::exception& e) {
    frame::consoleLine(rt, std::string("EROARE: ") + e.what());
    level = 3;
  }
  screen.close();
  for (auto& l : frame::state(rt).consoleLines) std::printf("%s\n", l.c_str());
  return level;
}
