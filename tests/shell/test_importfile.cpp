// The import-file dialog on the virtual console: a file's contents or its
// name, a name that names nothing refused at the field, the name offered
// again, and the file manager of F1 typing its choice into the field.
#include <fstream>

#include "docs_fixture.h"
#include "xbase/text.h"

namespace docstest {
namespace {

class ImportFile : public DocScreens {
 protected:
  void SetUp() override {
    DocScreens::SetUp();
    snapOnF12();
    file = dir + "IMPORT.TXT";
    std::ofstream(file) << "linia 1\r\nlinia 2\r\n";
    rt.declarePublic("R", Value::string(""));
  }
  std::string file;
};

TEST_F(ImportFile, ContentsNameRefusalAndTheNameOfferedAgain) {
  // The default is offered; Enter gives the contents.
  vt->type("{F12}{Enter}");
  EXPECT_TRUE(ev("X_READEXTFILE(@R, NIL, '" + file + "')").asBool());
  EXPECT_EQ(ev("R").asString(), "linia 1\r\nlinia 2\r\n");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(lineWith(snaps[0], "IMPORT DIN FISIER EXTERN"), "");
  EXPECT_NE(lineWith(snaps[0], "Cale si nume fisier:").find(file.substr(0, 20)), std::string::npos);

  // A name that names nothing stays at the field; the first key typed
  // replaces the name offered, which is the last one accepted.
  vt->type("nimic{Enter}{Esc}");
  EXPECT_FALSE(ev("X_READIMPFILE(@R, 'NOTE ')").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Fisier INEXISTENT !"});

  // With the name only, the title of an import of a kind.
  snaps.clear();
  vt->type("{F12}{Enter}");
  EXPECT_TRUE(ev("X_READIMPFILE(@R, 'NOTE ', NIL, .T.)").asBool());
  EXPECT_EQ(ev("R").asString(), file);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(lineWith(snaps[0], "IMPORT NOTE DIN FISIER EXTERN"), "");
}

TEST_F(ImportFile, TheFileManagerOfF1TypesItsChoice) {
  std::vector<std::string> asked;
  rt.replaceFunction("Z_FILEMAN", [&](xb::Runtime&, xb::Args& a) {
    asked.push_back(a.str(3));
    return Value::string(file);
  });
  vt->type("{F1}{Enter}");
  EXPECT_TRUE(ev("X_READEXTFILE(@R, 'ALEGE', '" + dir + "ALTUL.TXT', .T.)").asBool());
  EXPECT_EQ(ev("R").asString(), file);
  // Opened on the directory of a file name, on a directory or a mask itself.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(xb::alltrim(asked[0]), xb::alltrim(dir));
  EXPECT_TRUE(ev("P := '" + dir + "*.TXT', X_GPATHHELP(@P)").asBool());
  EXPECT_EQ(asked.back(), dir + "*.TXT");
  EXPECT_EQ(ev("P").asString(), file);
}

}  // namespace
}  // namespace docstest
