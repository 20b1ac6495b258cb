/*
 * Turns file errors into Romanian text, for dbf::Error with its system error numbers and for
 * xb::ErrorObject with its DOS codes. Both fileErrorText functions pick a phrase by error code,
 * put the file name before it and the system reason after it, then ask the matching diskFull
 * whether "Disc plin: " goes in front. damagedFileLines writes the longer message for a file that
 * isDamagedFile accepts. The kind of file is judged by its extension alone; no state is kept.
 */
#include "frame/file_errors.h"

#include <cerrno>

#include "dbf/error.h"
#include "xdb/error_texts.h"
#include "xbase/text.h"

namespace frame {

namespace {

enum class Kind { Table, Index, Memo, Other };

// The dot must come after the last slash, so one in a directory name does not count: "/a.dbf/x" is
// Other.
Kind kindOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Kind::Other;
  const std::string ext = xb::upper(file.substr(dot + 1));
  if (ext == "DBF") return Kind::Table;
  if (ext == "NTX") return Kind::Index;
  if (ext == "DBT") return Kind::Memo;
  return Kind::Other;
}

}  // namespace

// The error code is tested along with the system error, so the same number on a read does not
// count as a full disk. A spent quota and a file over the size limit do count.
bool diskFull(const dbf::Error& e) {
  return (e.code() == dbf::ErrorCode::Write || e.code() == dbf::ErrorCode::Create) &&
         (e.osError() == ENOSPC || e.osError() == EDQUOT || e.osError() == EFBIG);
}

// 112 is the DOS code worded below as "discul este plin".
bool diskFull(const xb::ErrorObject& e) {
  return (e.genCode == xb::EG_WRITE || e.genCode == xb::EG_CREATE) && e.osCode == 112;
}

std::string fileErrorText(const dbf::Error& e) {
  using E = dbf::ErrorCode;
  std::string what;
  switch (e.code()) {
    case E::Open:
      what = "nu poate fi deschis";
      break;
    case E::Create:
      what = "nu poate fi creat";
      break;
    case E::Read:
      what = "nu poate fi citit";
      break;
    case E::Write:
      what = "nu poate fi scris";
      break;
    case E::Corrupt:
      // Worded by extension: only an .ntx file is called an index.
      what = kindOf(e.fileName()) == Kind::Index ? "indexul este deteriorat" : "continutul este deteriorat";
      break;
    case E::InUse:
      what = "este folosit exclusiv de alt program";
      break;
    case E::Lock:
    case E::AppendLock:
      what = "nu poate fi blocat";
      break;
    case E::NotLocked:
      what = "inregistrarea nu este blocata";
      break;
    case E::DataWidth:
      what = "o valoare nu incape in cimpul ei";
      break;
    case E::ReadOnly:
      what = "este deschis numai pentru citire";
      break;
    case E::Shared:
      what = "operatia cere deschiderea exclusiva";
      break;
    case E::Argument:
      what = "operatie cu parametri eronati";
      break;
  }
  std::string t = e.fileName().empty() ? what : e.fileName() + ": " + what;
  // An osError of 0 means there is no system reason to add, so the parentheses are left out.
  if (e.osError() != 0) t += " (" + xdb::systemErrorText(e.osError()) + ")";
  return diskFull(e) ? "Disc plin: " + t : t;
}

std::string fileErrorText(const xb::ErrorObject& e) {
  std::string what;
  switch (e.genCode) {
    case xb::EG_CREATE:
      what = "nu poate fi creat";
      break;
    case xb::EG_OPEN:
      what = "nu poate fi deschis";
      break;
    case xb::EG_READ:
      what = "nu poate fi citit";
      break;
    case xb::EG_WRITE:
      what = "nu poate fi scris";
      break;
    case xb::EG_CORRUPTION:
      what = kindOf(e.filename) == Kind::Index ? "indexul este deteriorat" : "continutul este deteriorat";
      break;
    default:
      what = "nu poate fi folosit";
  }
  std::string t = e.filename.empty() ? what : e.filename + ": " + what;
  switch (e.osCode) {
    case 0:
      break;
    case 2:
      t += " (fisierul nu exista)";
      break;
    case 3:
      t += " (directorul nu exista)";
      break;
    case 5:
      t += " (acces nepermis)";
      break;
    case 32:
      t += " (folosit exclusiv de alt program)";
      break;
    case 112:
      t += " (discul este plin)";
      break;
    // A code without words is shown as a number: 19 gives " (eroare DOS 19)".
    default:
      t += " (eroare DOS " + std::to_string(e.osCode) + ")";
  }
  return diskFull(e) ? "Disc plin: " + t : t;
}

// Corruption counts even without a file name; a read error counts only when it names a file.
bool isDamagedFile(const xb::ErrorObject& e) {
  return e.genCode == xb::EG_CORRUPTION || (e.genCode == xb::EG_READ && !e.filename.empty());
}

std::vector<std::string> damagedFileLines(const xb::ErrorObject& e) {
  const Kind k = kindOf(e.filename);
  std::vector<std::string> lines = {"Fisier deteriorat"};
  // A long path gets lines of its own rather than being cut at the window's edge.
  constexpr size_t kWidth = 72;
  // 9 is the length of "Fisierul " with its blank: a name of 63 bytes fills exactly 72 and stays
  // on this line, one of 64 moves below.
  if (e.filename.size() + 9 <= kWidth) {
    lines.push_back("Fisierul " + e.filename);
  } else {
    lines.push_back("Fisierul");
    // A name of 150 bytes gives lines of 72, 72 and 6.
    for (size_t i = 0; i < e.filename.size(); i += kWidth) lines.push_back(e.filename.substr(i, kWidth));
  }
  switch (k) {
    case Kind::Index:
      lines.push_back("nu poate fi citit: indexul este deteriorat.");
      lines.push_back("");
      lines.push_back("Ce puteti face: stergeti fisierul index si porniti programul");
      lines.push_back("cu --upgrade inaintea directorului de date; indexul este");
      lines.push_back("refacut din tabela lui.");
      break;
    case Kind::Memo:
      lines.push_back("nu poate fi citit: fisierul de texte (memo) este deteriorat.");
      lines.push_back("");
      lines.push_back("Ce puteti face: refaceti fisierul, impreuna cu tabela lui,");
      lines.push_back("dintr-o copie de siguranta.");
      break;
    // Tables and files of unknown kind share this advice. The corruption sentence runs over two
    // lines, hence the second test of genCode.
    default:
      lines.push_back(e.genCode == xb::EG_READ ? "nu poate fi citit de pe disc."
                                               : "nu poate fi citit: antetul sau structura tabelei sunt deteriorate");
      if (e.genCode != xb::EG_READ) lines.push_back("(fisier trunchiat, gol sau suprascris).");
      lines.push_back("");
      lines.push_back("Ce puteti face: refaceti tabela dintr-o copie de siguranta;");
      lines.push_back("apoi porniti programul din nou.");
      break;
  }
  lines.push_back("");
  lines.push_back("Fisierul nu a fost modificat. Programul se opreste.");
  return lines;
}

}  // namespace frame
