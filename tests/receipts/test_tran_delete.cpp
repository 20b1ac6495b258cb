// Deleting a receipt: seen with its windows while the question is asked,
// refused while an e-transport record is attached to it.
#include "lots_fixture.h"

namespace receiptstest {

namespace {

class TranDelete : public Lots {
 protected:
  void declare(frame::Schema& s) override {
    Lots::declare(s);
    declareTransportFile(s);
  }
};

TEST_F(TranDelete, AReceiptWithItsTransportRecordStaysAndOneWithoutGoesSeen) {
  snapOnF12();
  // The screen as each refusal is shown.
  frame::state(rt).messageStandIn = [this](int level, const std::string& text) {
    if (level != frame::kError) return false;
    errors.push_back(text);
    frame::console(rt).refresh();
    std::vector<std::string> s;
    for (int r = 0; r < 25; ++r) s.push_back(vt->line(r));
    snaps.push_back(s);
    return true;
  };
  receiptType("C", {});
  addRows("f5", {{{"SF5A1", "NIR  260001"}, {"SF5C21", "UIT0000000000001"}}});
  receipt("260001", {});
  receipt("260002", {});
  struct {
    const char* number;
    const char* refusal;
    bool deleted;
  } cases[] = {{"260001", "Documentul are document de transport atasat! Stergere interzisa", false},
               {"260002", "", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    snaps.clear();
    openReceipt(c.number);
    run("TRAN_DELETE()", *c.refusal ? "" : "{F12}D{Enter}");
    EXPECT_EQ(errors, *c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
    ASSERT_FALSE(snaps.empty());
    // the header is drawn with its fields, not an empty frame
    EXPECT_NE(snap(0).find(std::string("RECEPTIE:Nr:") + c.number), std::string::npos) << snap(0);
    EXPECT_NE(snap(0).find("Doc:F-123"), std::string::npos) << snap(0);
    EXPECT_NE(snap(0).find("STERGERE RECEPTIE"), std::string::npos) << snap(0);
    xdb::workAreas(rt).closeAll();
    bool kept = false;
    dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      kept = kept || (!t.deleted() && std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRTRAN"))))) == c.number);
    EXPECT_EQ(kept, !c.deleted);
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace

}  // namespace receiptstest

namespace receiptstest {

// The e-transport view reads the phase and state of each receipt's
// transport record; a receipt without one shows them blank.
TEST_F(TranDelete, TheTransportViewShowsEachReceiptsPhaseAndState) {
  snapOnF12();
  receiptType("C", {});
  addRows("tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}}});
  addRows("f5", {{{"SF5A1", "NIR  260001"}, {"SF5C21", "UIT0000000000001"}, {"SF5B22", "T1"}, {"SF5B23", "OK"}}});
  receipt("260001", {});
  receipt("260002", {});
  run("OP_TRAN()", "{Enter}{Wait 1}{Enter}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  const std::string s = snap(0);
  EXPECT_NE(s.find("[3. e-Transport]"), std::string::npos) << s;
  std::string first, second;
  for (size_t at = 0, nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string row = s.substr(at, nl - at);
    if (row.find("260001") != std::string::npos) first = row;
    if (row.find("260002") != std::string::npos) second = row;
  }
  EXPECT_NE(first.find("\xb3T1  \xb3OK   \xb3"), std::string::npos) << s;
  EXPECT_NE(second.find("\xb3   \xb3    \xb3     \xb3"), std::string::npos) << s;
}

}  // namespace receiptstest
