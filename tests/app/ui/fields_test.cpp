// Validating text fields: the number field's refusals and the page-range field's messages.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/widgets/TextFields.h"

namespace {

TEST(BriskPDFNumberField, AcceptsWholeNumbersUpToItsMaximum) {
  BriskPDFNumberField field;
  field.setMax(100);
  EXPECT_EQ(field.max(), 100u);
  QTest::keyClicks(&field, "1000");
  EXPECT_EQ(field.text(), "100");  // the fourth digit (1000) is refused
  field.clear();
  QTest::keyClicks(&field, "999");
  EXPECT_EQ(field.text(), "99");
  field.clear();
  QTest::keyClicks(&field, "-");
  EXPECT_EQ(field.text(), "");
  QTest::keyClicks(&field, "1.5");
  EXPECT_EQ(field.text(), "15");  // the decimal point is refused keystroke by keystroke
  field.clear();
  QTest::keyClicks(&field, "4 2");
  EXPECT_EQ(field.text(), "42");
  // Pasting is refused as a whole.
  field.clear();
  field.insert("12a");
  EXPECT_EQ(field.text(), "");
  field.insert("12");
  EXPECT_EQ(field.text(), "12");
  // Deleting everything is accepted.
  QTest::keyClick(&field, Qt::Key_Backspace);
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "");
}

TEST(BriskPDFNumberFormatter, RefusesEverythingButDigitsWithinRange) {
  BriskPDFNumberFormatter formatter;
  formatter.setMax(100);
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{"", true},     {"0", true},   {"100", true}, {"1000", false}, {"101", false},
                        {"-", false},   {"-1", false}, {"1.5", false}, {"12a", false}, {" 1", false},
                        {"1e2", false}, {"+1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QString text = QString::fromUtf8(c.text);
    int pos = 0;
    EXPECT_EQ(formatter.validate(text, pos) == QValidator::Acceptable, c.valid);
    EXPECT_EQ(text, QString::fromUtf8(c.text));  // never changed
  }
  // The default maximum is the largest signed 64-bit value; beyond 64 bits is refused, not wrapped.
  BriskPDFNumberFormatter wide;
  EXPECT_TRUE(wide.isPartialStringValid("9223372036854775807"));
  EXPECT_FALSE(wide.isPartialStringValid("9223372036854775808"));
  wide.setMax(UINT64_MAX);
  EXPECT_TRUE(wide.isPartialStringValid("18446744073709551615"));
  EXPECT_FALSE(wide.isPartialStringValid("18446744073709551616"));
  EXPECT_FALSE(wide.isPartialStringValid("99999999999999999999999"));
  // Digits of other scripts are digits too.
  EXPECT_TRUE(formatter.isPartialStringValid(QString::fromUtf8("\u0664\u0662")));  // 42
}

TEST(BriskPDFNumberField, KeepsItsOwnFormatter) {
  BriskPDFNumberField field;
  const QValidator* own = field.validator();
  QIntValidator other;
  field.setFormatter(&other);
  EXPECT_EQ(field.validator(), own);
  EXPECT_EQ(field.formatter(), own);
}

class RangeOwner : public IPageRangeEditDelegate {
 public:
  void editPageRange() override { events.push_back("edit"); }
  void endEditPageRange() override { events.push_back("end"); }
  std::vector<std::string> events;
};

TEST(BriskSyntaxCheckingTextField, ReportsEveryEditFirstAndTheEndOnlyWhenAsked) {
  RangeOwner owner;
  BriskSyntaxCheckingTextField field;
  field.setDelegateObject(&owner);
  QObject::connect(&field, &QLineEdit::textChanged, [&](const QString&) { owner.events.push_back("changed"); });
  QTest::keyClicks(&field, "1-3");
  const std::vector<std::string> typed = {"edit", "changed", "edit", "changed", "edit", "changed"};
  EXPECT_EQ(owner.events, typed);
  owner.events.clear();
  QTest::keyClick(&field, Qt::Key_Return);  // end of editing, check-end off
  EXPECT_TRUE(owner.events.empty());

  field.setCheckEnd(true);
  QTest::keyClicks(&field, "5");
  QTest::keyClick(&field, Qt::Key_Return);
  const std::vector<std::string> ended = {"edit", "changed", "end"};
  EXPECT_EQ(owner.events, ended);

  // Text set by the program is no edit of the user's.
  owner.events.clear();
  field.setText("All");
  const std::vector<std::string> programmatic = {"changed"};
  EXPECT_EQ(owner.events, programmatic);
}

TEST(BriskSyntaxCheckingTextField, WithoutAnOwnerItEditsNormally) {
  BriskSyntaxCheckingTextField field;
  field.setCheckEnd(true);
  QTest::keyClicks(&field, "2-4");
  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(field.text(), "2-4");
}

}  // namespace
