// The operation on one document: the order every document screen follows,
// the parts that differ asked of the screen (DocumentScreen).
#include "console/keys.h"
#include "dbf/table.h"
#include "frame/document.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"

namespace frame {

using xb::make::textOf;

namespace {

struct Running {
  const DocumentRun* run = nullptr;
};

// The operation is the one running until it ends; an operation started
// from inside it (a key's routine) is the one running meanwhile.
class RunningNow {
 public:
  RunningNow(Runtime& rt, const DocumentRun& run) : running_(rt.state<Running>()), outer_(running_.run) {
    running_.run = &run;
  }
  ~RunningNow() { running_.run = outer_; }
  RunningNow(const RunningNow&) = delete;
  RunningNow& operator=(const RunningNow&) = delete;

 private:
  Running& running_;
  const DocumentRun* outer_;
};

// The free text as it now stands kept in sight below the header while the
// lines run; what it covered of the browse comes back when it goes.
class TextInSight {
 public:
  TextInSight(Runtime& rt, const Document& d, const DocumentRun& run, bool draws)
      : rt_(rt), d_(d), run_(run), draws_(draws) {}
  ~TextInSight() { end(); }
  TextInSight(const TextInSight&) = delete;
  TextInSight& operator=(const TextInSight&) = delete;

  // The header as it stands, the text below it; row: where the lines start.
  Window below(char op, int* row) {
    DocumentPlace at;
    Window header = d_.screen.shown(rt_, op, run_.withText, &at);
    if (draws_) {
      drop();
      if (run_.withText && at.textRows > 0 && d_.screen.textShown) {
        text_ = d_.screen.textShown(rt_, at);
        if (text_.valid()) begWindow(rt_, text_);
      }
    }
    *row = at.row + at.textRows;
    return header;
  }
  void end() {
    if (!text_.valid()) return;
    drop();
    dbf::Table& t = entityTable(rt_, d_.header);
    if (Window b = browseWindow(rt_, d_.header); b.valid()) fwRefreshPos(rt_, b, t.recno(), false);
  }

 private:
  void drop() {
    if (text_.valid()) endWindow(rt_, text_);
    text_ = Window();
  }

  Runtime& rt_;
  const Document& d_;
  const DocumentRun& run_;
  bool draws_;
  Window text_;
};

}  // namespace

const DocumentRun* documentRun(Runtime& rt) { return rt.state<Running>().run; }

void documentOperation(Runtime& rt, const Document& d, char op) {
  const DocumentScreen& s = d.screen;
  const Entity& e = d.header;
  EntityBuffer buffer(rt, e, op);
  dbf::Table& t = entityTable(rt, e);
  if (op != 'A' && (t.eof() || t.recno() == 0)) return;
  if (op == 'D') {
    documentDelete(rt, d, s.deleteWindows);
    if (s.redrawAfterDelete)
      if (Window b = browseWindow(rt, e); b.valid()) fwRefreshPos(rt, b, t.recno(), false);
    return;
  }
  if (op == 'A') {
    if (s.init && !s.init(rt)) return;
  } else {
    entityRead(rt, e);
    if (s.read) s.read(rt, op);
  }
  const std::shared_ptr<void> held = s.hold ? s.hold(rt, op) : nullptr;
  DocumentRun run;
  run.op = run.current = op;
  run.validated = s.validated ? s.validated(rt) : Buffer(rt, e).str(d.stateField).find('V') != std::string::npos;
  run.withText = s.hasText && s.hasText(rt, op);
  const RunningNow running(rt, run);
  if (op == 'V') {
    // The view starts in the lines; Tab goes up to the header and back.
    TextInSight text(rt, d, run, !s.viewKeepsText);
    documentWindows(
        rt, d, true, [&](Runtime& rt, int*) { return s.viewHeader && s.viewHeader(rt, run.withText); },
        [&](Runtime&, int* row) { return text.below('V', row); });
    return;
  }
  run.kept = s.kept ? s.kept(rt) : std::string();
  auto header = [&](Runtime& rt, int*) {
    for (;;) {
      run.leftFromHeader = false;
      const std::shared_ptr<void> under = s.below ? s.below(rt, run.current, run.withText) : nullptr;
      if (!s.gets(rt, run.current)) {
        run.leftFromHeader = true;
        return false;
      }
      const char was = run.current;
      if (!s.save(rt, run.current)) {
        run.leftFromHeader = run.saveRefused = true;
        return false;
      }
      run.savedOnce = true;
      const bool addLine = was == 'A' && s.addsLine && s.addsLine(rt, run.withText);
      if (run.withText) {
        const Value before = Buffer(rt, e).value(s.textField);
        // The header stays in sight above its text.
        DocumentPlace at;
        Window h = s.shown(rt, run.current, run.withText, &at);
        if (h.valid()) begWindow(rt, h);
        const int k = s.text(rt, run.current, at);
        if (h.valid()) endWindow(rt, h);
        entityTable(rt, e);
        // The text is saved with the header, under its version.
        if (!xb::opExactEqual(rt, before, Buffer(rt, e).value(s.textField)) && !s.save(rt, run.current)) {
          run.saveRefused = true;
          return false;
        }
        if (k == con::key::ShiftTab) continue;
        if (s.leaveFromText && (k == con::key::CtrlW || k == con::key::Esc)) {
          run.leftFromHeader = k == con::key::Esc;
          return false;
        }
      }
      // A new document goes on to its first line.
      if (addLine) console(rt).push_key('A');
      if (s.toLines) s.toLines(rt);
      return true;
    }
  };
  TextInSight text(rt, d, run, true);
  // An unvalidated document is edited from its lines, which write as they go.
  run.saved = documentWindows(rt, d, op == 'E' && !run.validated, header,
                              [&](Runtime&, int* row) { return text.below(run.current, row); });
  text.end();
  // A refused save abandoned the operation: nothing is offered on what was not saved.
  if (run.saveRefused) return;
  if (!(s.offered ? s.offered(run) : run.saved)) return;
  // An incomplete document is not offered.
  if (Buffer(rt, e).str(d.stateField).find('X') != std::string::npos) return;
  documentOffer(rt, d, (s.kept ? s.kept(rt) : std::string()) == run.kept);
}

}  // namespace frame
