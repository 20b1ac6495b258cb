// Table window: the total and count of a column over the records that pass.
#include "frame/filewin_parts.h"
#include "xbase/convert.h"
#include "frame/upcalls.h"

namespace frame::tablewin {

// A picture made only of 9s and a point is widened to 15 characters with its decimals kept, so a
// sum larger than the column's own values still fits: "999.99" becomes 12 nines, the point and 2
// nines. An empty picture, or one with other characters, gets two decimals in the same width.
std::string sumPicture(const std::string& pic) {
  bool plain = !pic.empty() && pic.find_first_not_of("9.") == std::string::npos;
  if (!plain) return "999999999999.99";
  size_t dot = pic.find('.');
  if (dot == std::string::npos) return "999999999999999";
  size_t dec = pic.size() - dot - 1;
  return std::string(15 - dec - 1, '9') + "." + std::string(dec, '9');
}

// For a column that is not numeric only nPos is used, and it counts the records passed whatever
// they hold.
struct Totals {
  double neg = 0, pos = 0;
  long nNeg = 0, nZero = 0, nPos = 0;
};

void showTotals(Runtime& rt, const Window& w, const Col& col, bool numeric) {
  con::Console& c = console(rt);
  const int mid = (w.left() + w.right()) / 2;
  Window m;
  if (numeric) {
    std::string head = "Suma " + col.heading();
    // Shorter headings are padded on the left to 32 characters, so the count and mean headings
    // joined after them start at a fixed place.
    if (head.size() < 32) head = std::string(32 - head.size(), ' ') + head;
    const int top = std::max(w.bottom() - 11, 4), left = std::max(mid - 31, 2);
    m = newWindow(rt, str("mO"), num(top), num(left), num(top + 8), num(std::min(left + 62, c.maxcol())),
                  str(head + "   Nr.articole      Media "), Value(), Value::newArray(), Value::newArray(), Value());
  } else {
    const int top = std::max(w.bottom() - 7, 4), left = std::max(mid - 20, 2);
    m = newWindow(rt, str("mO"), num(top), num(left), num(top + 4), num(std::min(left + 39, c.maxcol())), Value(),
                  Value(), Value::newArray(), Value::newArray(), Value());
  }
  begWindow(rt, m);
  const std::string pic = sumPicture(col.picture());
  auto fmt = [&](double v, const std::string& p) { return xb::transformText(rt, Value::number(v, 0, 2), p); };
  Totals t;
  auto draw = [&] {
    c.dispbegin();
    const int r0 = m.originRow(), c0 = m.originCol();
    con::Attr a = attrOf(rt, paletteItem::Normal);
    if (numeric) {
      auto line = [&](int r, const std::string& label, const double* sum, long count, bool mean) {
        c.say(r0 + r, c0 + 2, label, a);
        if (sum) c.say(r0 + r, c0 + 19, fmt(*sum, pic), a);
        c.say(r0 + r, c0 + 38, fmt(double(count), "9999999"), a);
        // A count of 0 gives a mean of 0 rather than a division by zero. Zeros weigh in the TOTAL
        // row: 10, -4 and 0 give 6 over 3 records, a mean of 2.
        if (mean) c.say(r0 + r, c0 + 46, fmt(count ? *sum / count : 0, pic), a);  // to the sums' decimals
      };
      double all = t.neg + t.pos;
      line(0, "TOTAL:", &all, t.nNeg + t.nZero + t.nPos, true);
      c.say(r0 + 1, c0, std::string(61, '-'), a);
      line(2, "d.c. pozitive", &t.pos, t.nPos, true);
      line(3, "     negative", &t.neg, t.nNeg, true);
      // This row has no sum, so its mean flag has to stay false: the mean is computed through the
      // sum's pointer, null here.
      line(4, "     zero", nullptr, t.nZero, false);
    } else {
      // 26 + 11 characters: from the second column the count ends inside the frame.
      c.say(r0 + 1, c0 + 1, "Numar articole selectate: " + fmt(double(t.nPos), "999,999,999"), a);
    }
    c.dispend();
  };
  bool esc = false;
  {
    AreaScope scope(rt, w);
    Nav nav(rt, w, scope.area(), false);
    if (!nav.empty()) {
      // The scan moves the table, so the record is noted here and gone back to below, also when a
      // key breaks the loop.
      const uint32_t keep = nav.t().recno();
      long seen = 0;
      bool more = nav.goFirst();
      while (more) {
        if (numeric) {
          double v = rt.evalBlock(element(col.rec, fileWinCol::ValueAction)).asNumber();
          if (v < 0)
            t.neg += v, ++t.nNeg;
          else if (v > 0)
            t.pos += v, ++t.nPos;
          else
            ++t.nZero;
        } else {
          ++t.nPos;
        }
        // Figures are repainted once per 100 records; the draw() after the loop shows the
        // remainder.
        if (++seen % 100 == 0) draw();
        if (c.nextkey() != 0) {
          // The waiting key is taken out of the queue, so it is not read again later. A mouse
          // movement is swallowed and the scan goes on.
          const int k = c.inkey(std::nullopt);
          if (k != key::MouseMove) {
            esc = k == key::Esc;
            beep(rt);
            break;
          }
        }
        more = nav.skip(1) == 1;
      }
      nav.t().goTo(keep);
    }
  }
  draw();
  // Another key than Esc stops the scan and leaves the figures reached to be read.
  if (!esc) bottomMessage(rt, kInfo, "Apasati orice pentru continuare", 0.0);
  endWindow(rt, m);
}

void totals(Runtime& rt, const Window& w, bool altT) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return beep(rt);
  const Col& col = cols[size_t(cur - 1)];
  bool numeric = false;
  {
    AreaScope scope(rt, w);
    // The column's type is judged from one value, at the remembered record or, without one, at the
    // current record. At end of file nothing is evaluated and the column is treated as not
    // numeric.
    if (scope.area() && !scope.area()->table->eof()) {
      int recno = st(w, fileWinState::Recno);
      if (recno > 0) scope.area()->table->goTo(uint32_t(recno));
      numeric = rt.evalBlock(element(col.rec, fileWinCol::ValueAction)).isNumber();
    }
  }
  if (numeric) return showTotals(rt, w, col, true);
  if (!altT) return showTotals(rt, w, col, false);
  // The installation's own count command, when it has one.
  Value open = rt.callUpward(up::GCMD_BEGIN, {str("X_CONT")});
  // The command runs only after a logical true from GCMD_BEGIN, and GCMD_END follows the run;
  // another answer ends in the beep.
  if (open.isLogical() && open.asBool()) {
    rt.callUpward(up::GCMD_RUN);
    rt.callUpward(up::GCMD_END);
    return;
  }
  beep(rt);
}
}  // namespace frame::tablewin
