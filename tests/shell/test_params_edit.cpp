// The parameters screen on the virtual console: saving under the record
// version with its log entry, the refusal after another user's save, the
// external editor started without a shell, and the viewer.
#include <sys/stat.h>

#include <functional>

#include "../support/collect_messages.h"
#include "frame/messages.h"
#include "../output/text_fixture.h"
#include "console/keys.h"
#include "frame/keys.h"
#include "frame/oplog.h"
#include "frame/submemo.h"

namespace {

using texttest::readFile;
using xb::Value;

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The whole program on the virtual console, with the shell's tables and the
// operation log on; error messages are collected instead of waiting for a key.
class ParamsEditor : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;
  std::vector<std::vector<std::string>> snaps;  // the glass at each F12
  std::function<void()> onF11;

  void SetUp() override {
    TextScreen::SetUp();
    for (const char* v : {"Z_OS", "OS"}) unsetenv(v);
    frame::Schema schema;
    shell::declareShellTables(schema);
    frame::createDataDirectory(schema, dir);
    frame::loadCatalogue(rt, dir);
    frame::logState(rt, Value::logical(true));
    testsupport::collectMessages(rt, errors);
    rt.registerFunction("T_SNAP", [this](xb::Runtime&, xb::Args&) {
      std::vector<std::string> glass;
      for (int r = 0; r < 25; ++r) glass.push_back(row(r));
      snaps.push_back(glass);
      return Value();
    });
    rt.registerFunction("T_F11", [this](xb::Runtime&, xb::Args&) {
      if (onF11) onF11();
      return Value();
    });
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| T_SNAP()}")));
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| T_F11()}")));
  }
  void TearDown() override {
    TextScreen::TearDown();
    unsetenv("Z_OS");
  }

  // Writes stat's entries and version as another process would, under its record lock.
  void setStat(const std::vector<std::pair<std::string, std::string>>& entries, int version) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{true, false});
    t.goTop();
    ASSERT_TRUE(t.lockRecord(0));
    std::string memo;
    for (auto& [name, text] : entries) frame::putSubMemo(rt, memo, name, text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.putNumber(size_t(t.fieldIndex("NB_UPD")), version);
    t.unlockAll();
    t.close();
  }
  std::string entry(const std::string& name) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    return frame::getSubMemo(rt, t.getMemo(size_t(t.fieldIndex("DESCR"))), name);
  }
  // The version as stored; -1 for a value that did not fit the field.
  int version() {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    size_t f = size_t(t.fieldIndex("NB_UPD"));
    if (std::string(t.raw(f)).find('*') != std::string::npos) return -1;
    return int(t.getNumber(f));
  }
  // The log records of this screen as "SD01 SD02".
  std::vector<std::string> paramLog() {
    std::vector<std::string> out;
    dbf::Table t(dir + "ZLOG.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      auto f = [&](const char* n) { return t.getString(size_t(t.fieldIndex(n))); };
      if (f("SD03").rfind("Parametri", 0) == 0) out.push_back(f("SD01") + f("SD02"));
    }
    return out;
  }
  void run(const std::string& op, const std::string& keys) {
    vt->type(keys);
    EXPECT_TRUE(rt.evalText("OP_XPARAM('" + op + "', 'S_PARAM', 'Parametri')").asBool());
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
  static bool shows(const std::vector<std::string>& glass, const std::string& text) {
    for (auto& r : glass)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  std::string editorParams(const std::string& program) {
    return "[TIPURI_DOCUMENTE]\r\nFRM_EXT = \"" + program + "\"\r\n";
  }
};

TEST_F(ParamsEditor, SaveAnswersDecideAndTheVersionWraps) {
  struct Case {
    const char* keys;
    bool saved;
  } cases[] = {
      {"Y = 2{Enter}{Ctrl-W}D{Enter}", true},  {"Y = 2{Enter}{Ctrl-W}{Enter}", true},  // D is the default answer
      {"Y = 2{Enter}{Ctrl-W}N{Enter}", false}, {"Y = 2{Enter}{Ctrl-W}{Esc}", false},  {"Y = 2{Enter}{Esc}", false},
  };
  const std::string before = "[A]\r\nX = 1\r\n";
  size_t logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    setStat({{"S_PARAM", before}, {"ALT", "alt text"}}, 999);
    run("E", c.keys);
    EXPECT_EQ(entry("S_PARAM"), c.saved ? "Y = 2\r\n" + before : before);
    EXPECT_EQ(version(), c.saved ? 0 : 999);
    EXPECT_EQ(entry("ALT"), "alt text");
    if (c.saved) ++logged;
    std::vector<std::string> log = paramLog();
    ASSERT_EQ(log.size(), logged);
    if (c.saved) {
      EXPECT_EQ(log.back(), "E>");  // the edit's entry, closed
    }
  }
  EXPECT_TRUE(errors.empty());
  // The work file stays in the temporary directory.
  EXPECT_TRUE(exists(dir + "TMP/PARA_07.TXT"));
}

TEST_F(ParamsEditor, AnotherUsersSaveMeanwhileIsKept) {
  setStat({{"S_PARAM", "mine\r\n"}}, 5);
  onF11 = [&] { setStat({{"S_PARAM", "theirs\r\n"}}, 6); };
  run("E", "edited {F11}{Ctrl-W}D{Enter}");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Modificari de alt utilizator. MODIFICARE ABANDONATA !");
  EXPECT_EQ(entry("S_PARAM"), "theirs\r\n");
  EXPECT_EQ(version(), 6);
  EXPECT_TRUE(paramLog().empty());
  // The record lock was given back: the next save, from the menu item, goes through.
  vt->type("{Ctrl-W}D{Enter}");
  rt.evalText("X_PARAMETRI()");
  EXPECT_EQ(vt->pending(), 0u);
  EXPECT_EQ(version(), 7);
}

TEST_F(ParamsEditor, ExternalEditorGetsTheWorkFileAsItsOneArgument) {
  // A directory name a shell would split and expand.
  const std::string bin = dir + "my bin;$(echo x)&'q'";
  ASSERT_EQ(::mkdir(bin.c_str(), 0777), 0);
  const std::string editor = bin + "/edit.sh";
  {
    std::ofstream s(editor);
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"$(dirname \"$0\")/ARGC\"\nprintf 'EXT = 7\\r\\n' >> \"$1\"\n";
  }
  ::chmod(editor.c_str(), 0755);
  const std::string params = editorParams(editor);
  setStat({{"S_PARAM", params}}, 0);
  // Typed text goes to the work file before the editor runs, and the edited file comes back.
  run("E", "{Ctrl-PgDn}typed{Enter}{F6}{F12}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(readFile(bin + "/ARGC"), "1\n");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(shows(snaps[0], "EXT = 7"));
  EXPECT_EQ(entry("S_PARAM"), params + "typed\r\nEXT = 7\r\n");
  EXPECT_EQ(readFile(dir + "TMP/PARA_07.TXT"), params + "typed\r\nEXT = 7\r\n");
}

TEST_F(ParamsEditor, ShellLinesInTheEditorSettingAreNeverRun) {
  const std::string mark = dir + "RAN";
  const std::string lines[] = {"touch " + mark, "true; touch " + mark, "true && touch " + mark, "$(touch " + mark + ")",
                               "`touch " + mark + "`"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    errors.clear();
    setStat({{"S_PARAM", editorParams(line)}}, 0);
    run("E", "kept {F6}{Ctrl-W}D{Enter}");
    EXPECT_FALSE(exists(mark));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Programul " + line + " nu poate fi lansat", 0), 0u) << errors[0];
    // The text typed before F6 survives the failed start.
    EXPECT_EQ(entry("S_PARAM").rfind("kept [TIPURI_DOCUMENTE]", 0), 0u);
  }
}

TEST_F(ParamsEditor, ViewShowsTheEntryAndChangesNothing) {
  setStat({{"S_PARAM", "[A]\r\nX = 1\r\n"}}, 3);
  run("V", "{F12}{Del}z{Ctrl-W}");
  ASSERT_EQ(snaps.size(), 1u);
  const auto& g = snaps[0];
  // Rows 1 to MAXROW()-1, the whole width.
  EXPECT_EQ(g[1][0], '\xDA');
  EXPECT_EQ(g[23][79], '\xD9');
  EXPECT_NE(g[2].find("Parametri"), std::string::npos);
  EXPECT_EQ(g[4].substr(1, 3), "[A]");
  EXPECT_EQ(g[5].substr(1, 5), "X = 1");
  EXPECT_EQ(entry("S_PARAM"), "[A]\r\nX = 1\r\n");
  EXPECT_EQ(version(), 3);
  EXPECT_TRUE(paramLog().empty());
}

TEST_F(ParamsEditor, EditingRefusedBeforeTheWindowRuns) {
  struct Case {
    const char* os;
    bool removeTmp;
    std::string error;
  } cases[] = {
      {"DOS", false, "Neimplementat sub dos"},
      {"", true, dir + "TMP/PARA_07.TXT nu poate fi creat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    errors.clear();
    setenv("Z_OS", c.os, 1);
    if (c.removeTmp) std::system(("rm -rf '" + dir + "TMP'").c_str());
    setStat({{"S_PARAM", "X = 1\r\n"}}, 1);
    run("E", "");
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_EQ(version(), 1);
  }
}

}  // namespace

TEST_F(ParamsEditor, TheWorkFileIsUtf8ForTheEditorAndComesBackInTheCodePage) {
  const con::CodePage& page = con::codepage(852);
  const std::string editor = dir + "edit.sh";
  {
    // Copies what it was given, then adds a line in UTF-8.
    std::ofstream s(editor);
    s << "#!/bin/sh\ncp \"$1\" \"$(dirname \"$0\")/SEEN\"\nprintf 'OBS = \"\\305\\243\"\\r\\n' >> \"$1\"\n";
  }
  ::chmod(editor.c_str(), 0755);
  const std::string params = editorParams(editor) + "NUME = \"" + page.from_utf8("Brăila") + "\"\r\n";
  setStat({{"S_PARAM", params}}, 0);
  run("E", "{F6}{Ctrl-W}D{Enter}");
  EXPECT_NE(readFile(dir + "SEEN").find("Brăila"), std::string::npos) << "the editor reads UTF-8";
  EXPECT_EQ(entry("S_PARAM"), params + "OBS = \"" + page.from_utf8("ţ") + "\"\r\n");
}
