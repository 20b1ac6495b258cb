/*
 * Turns an errno value into a short Romanian phrase that can stand inside a longer message. Codes
 * that mean the same to a user, such as EACCES and EPERM, share one phrase, and a code without a
 * phrase yields its number: 4 gives "eroare de sistem 4".
 */
#include "xdb/error_texts.h"

#include <cerrno>

namespace xdb {

std::string systemErrorText(int osError) {
  switch (osError) {
    case ENOENT:
      return "fisierul sau directorul nu exista";
    case ENOTDIR:
      return "o parte a caii nu este un director";
    case EACCES:
    case EPERM:
      return "acces nepermis";
    case EROFS:
      return "discul este protejat la scriere";
    case ENOSPC:
      return "discul este plin";
    case EDQUOT:
      return "s-a depasit spatiul permis pe disc";
    case EISDIR:
      return "este un director";
    case EEXIST:
      return "exista deja";
    case EMFILE:
    case ENFILE:
      return "prea multe fisiere deschise";
    case ENAMETOOLONG:
      return "numele este prea lung";
    case EIO:
      return "eroare de citire sau scriere pe disc";
    default:
      return "eroare de sistem " + std::to_string(osError);
  }
}

}  // namespace xdb
