// The rows of the definition table tfl (operations, hooks, file windows,
// record windows, lists) as the user-file screens and runs read them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;

// One definition, its texts as stored (padded), its record for going back.
struct TflDef {
  std::string fis, ord, tip, nr, denum, tipf, tipl, filc, filv, filt, grutDa, grutNu;
  std::string expl[4];
  std::string oper[6];
  int nflut = 0;
  uint32_t recno = 0;

  std::string name() const;  // DENUM trimmed
  bool has(char letter) const { return tipf.find(letter) != std::string::npos; }
  // A file window that is a help window (TIPF beginning "H" or "h").
  bool helpWindow() const;
  // Name set, not beginning with "<".
  bool named() const;
  // A condition on the records it applies to (FILC and FILV both set).
  bool conditional() const;
  // The explanation lines without the trailing empty ones.
  std::vector<std::string> explanations() const;
};

// The definition of key FIS + ORD + NR (tfl opened read-only for the look-up
// when the caller has not; its position is given back).
std::optional<TflDef> tflFind(Runtime& rt, const std::string& key);
// Every definition of a file and order, in NR order.
std::vector<TflDef> tflRows(Runtime& rt, const std::string& code, const std::string& ord);
// The definition is visible to the user's groups.
bool tflVisible(Runtime& rt, const TflDef& d);

}  // namespace userfiles
