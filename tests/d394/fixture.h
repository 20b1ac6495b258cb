// A data directory with the partners' tables, the places' supplementary
// fields the classification reads, the company's VAT-on-collection periods,
// the general commands, and the two user files it reads: the number ranges
// x2 and the VAT correspondences p1. The tax authority answers through the
// installation's "Q_ANAF", here a routine of the test; errors are collected.
#pragma once

#include <map>

#include "../output/text_fixture.h"
#include "../support/add_rows.h"
#include "../support/collect_messages.h"
#include "d394/d394.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "xbase/dates.h"
#include "partners/partners.h"

namespace d394test {

using testsupport::Row;
using xb::Value;

class D394Test : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;
  std::map<std::string, std::string> anaf;  // fiscal-code digits -> answer letters

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    partners::declarePartnerTables(s);
    using namespace dbf;
    // The supplementary fields an installation that classifies partners adds.
    for (auto [alias, field] : {std::pair{"tari", "CODEU"}, std::pair{"jud", "CODN_S"}}) {
      frame::TableDecl t = *s.find(alias);
      t.fields.push_back(charField(field, 2));
      s.declare(t);
    }
    s.declare({"l_",
               "L_",
               "",
               "Perioade",
               "",
               {charField("SL_00", 7), dateField("SL_08"), dateField("SL_081"), charField("SL_000", 1),
                charField("SL_000I", 3)},
               {}});
    s.declare({"x2",
               "X2",
               "",
               "Numerotare documente",
               "",
               {dateField("SX2A1"), dateField("SX2A2"), charField("SX2B1", 4), charField("SX2D0", 3),
                charField("SX2E1", 6), charField("SX2E2", 6), charField("SX2F1", 60), charField("SX2F2", 60),
                charField("SX2O", 20), numField("NB_UPD", 3)},
               {}});
    s.declare({"p1",
               "P1",
               "",
               "Corespondente TVA",
               "",
               {charField("SP1020", 2),  charField("SP1H2", 1),   charField("SP1H21", 1),  charField("SP1H6", 1),
                charField("SP1H61", 30), charField("SP1H62", 30), charField("SP1H63", 3),  charField("SP102B", 4),
                charField("SP1DT", 3),   charField("SP1FA1", 3),  charField("SP1FA2", 2),  charField("SP1FA21", 2),
                charField("SP1FA22", 2), charField("SP1FA6", 1),  charField("SP1FB1", 1),  charField("SP1FB3", 4),
                charField("SP1FB4", 1),  charField("SP1FB5", 1),  charField("SP102A", 4),  charField("SP1CT", 3),
                charField("SP1EA1", 3),  charField("SP1EA2", 2),  charField("SP1EA21", 2), charField("SP1EA22", 2),
                charField("SP1EA6", 1),  charField("SP1EB1", 1),  charField("SP1EB3", 4),  charField("SP1EB4", 1),
                charField("SP1EB5", 1),  numField("NB_UPD", 3)},
               {}});
  }
  void SetUp() override {
    TextScreen::SetUp();
    partners::registerPartners(rt);
    d394::registerD394(rt);
    testsupport::collectMessages(rt, errors);
    // The company does not apply VAT on collection in the first quarter.
    testsupport::addRows(rt, "l_", {{{"SL_08", "20260101"}, {"SL_081", "20260331"}, {"SL_000", "T"},
                                     {"SL_000I", "NNN"}}});
    rt.registerFunction("T_QANAF", [this](xb::Runtime& rt, xb::Args&) {
      Value q = rt.getVar("Z_QANAF");
      const Value& asked = frame::element(frame::element(frame::element(q, 1), 1), 1);
      auto it = anaf.find(asked.isString() ? asked.asString() : "");
      frame::setElement(q, 3, Value::string(it == anaf.end() ? "" : it->second));
      return Value();
    });
    command("Q_ANAF", "T_QANAF()");
  }
  // A general command of the installation, open for every application.
  void command(const std::string& code, const std::string& text) {
    testsupport::addRows(rt, "gcmd", {{{"COD", code}, {"NUME", code}, {"DESCH", "T"}, {"CMD", text + "\r\n"}}});
  }
  void setParams(const std::string& text) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.close();
  }
  dbf::Table& opened(const std::string& alias) {
    EXPECT_TRUE(ev("Z_USEALIAS('" + alias + "')").asBool());
    return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  }
  bool isOpen(const std::string& alias) { return xdb::workAreas(rt).area(frame::slotOf(rt, alias)) != nullptr; }
  static int64_t day(const char* s) { return xb::dateFromDtos(s); }
};

}  // namespace d394test
