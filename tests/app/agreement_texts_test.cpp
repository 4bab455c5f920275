/*
 * Checks the agreement texts: the confidentiality agreement built by ndaStringWithSender, the
 * consulting agreement built by icaStringWithCreationDate, the shared fillPlaceholders routine,
 * and agreementTextForDisplay. Both agreements separate lines with '\r' alone, so the tests split
 * on it and check line counts, the order of section headings and where the filled values land. The
 * display test maps the text back to compare it character by character.
 */
#include <gtest/gtest.h>

#include "app/AgreementTexts.h"

namespace {
// Splits only on '\r' because the agreement texts use no '\n'.
QStringList lines(const QString& text) {
  return text.split(QLatin1Char('\r'));
}
}  // namespace

TEST(AgreementTexts, ConfidentialityAgreementShape) {
  // Passing "%@" as each value keeps every slot visible, because fillPlaceholders inserts values
  // literally.
  const QString nda = ndaStringWithSender("%@", "%@");
  EXPECT_EQ(nda.count("%@"), 2);
  // 39 separators give 40 lines.
  EXPECT_EQ(nda.count('\r'), 39);
  EXPECT_FALSE(nda.contains('\n'));
  const QStringList l = lines(nda);
  EXPECT_TRUE(l[0].contains("Halvery"));
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "CONFIDENTIALITY AGREEMENT");
  EXPECT_TRUE(l.last().startsWith("IN WITNESS WHEREOF"));
  // Sections in order, 11 missing; some numbers take a tab.
  const QStringList headings{"1. Definition of “Confidential Information”",
                             "2. Use of Confidential Information",
                             "3. Protection of Confidential Information",
                             "4.\tCopies",
                             "5. No Reverse Engineering",
                             "6. Term",
                             "7. Return of Confidential Information",
                             "8. Legal Proceedings",
                             "9.\tRemedy",
                             "10. No Rights in Confidential Information",
                             "12. No Further Obligations",
                             "13. Governing Law; Jurisdiction",
                             "14.\tAuthority",
                             "15. Notices",
                             "16. Entire Agreement",
                             "17. Miscellaneous"};
  // Each heading must be found strictly after the previous one. A missing heading gives -1 and
  // fails EXPECT_GT.
  qsizetype from = 0;
  for (const QString& heading : headings) {
    // The leading "\r" ties each heading to the start of a line.
    const qsizetype at = nda.indexOf("\r" + heading, from);
    EXPECT_GT(at, from) << heading.toStdString();
    from = at;
  }
  // Section numbering jumps from 10 to 12.
  EXPECT_FALSE(nda.contains("\r11."));
  EXPECT_TRUE(l.contains("1.1 " + l[6].mid(4))) << "clauses 1.1 and 1.2 are lines of their own";
  EXPECT_TRUE(l[7].startsWith("1.2 "));
}

TEST(AgreementTexts, ConfidentialityAgreementFilledInOrder) {
  const QString nda = ndaStringWithSender("Ann Sender", "Bob Receiver");
  EXPECT_FALSE(nda.contains("%@"));
  const QString opening = lines(nda)[3];
  EXPECT_TRUE(opening.contains("Ann Sender (the “Disclosing Party”)"));
  EXPECT_TRUE(opening.contains("Bob Receiver (the “Receiving Party”)"));
  // Values that hold placeholders go in literally.
  const QString literal = ndaStringWithSender("%@ one", "%@%@");
  EXPECT_TRUE(lines(literal)[3].contains("%@ one (the “Disclosing Party”) and %@%@ (the"));
}

TEST(AgreementTexts, AgreementsShownLineByLineWithABlankAfterEachSectionNumber) {
  const QString nda = ndaStringWithSender("Ann Sender", "Bob Receiver");
  const QString shown = agreementTextForDisplay(nda);
  // Each '\r' becomes exactly one '\n'.
  EXPECT_EQ(shown.count(u'\n'), nda.count(u'\r'));
  EXPECT_FALSE(shown.contains(u'\r'));
  EXPECT_FALSE(shown.contains(u'\t')) << "a text view stretches a tab to its next stop";
  // Headings that had a tab now show a single space, and "5. No Reverse" keeps the space it
  // already had.
  for (const char* heading : {"\n4. Copies", "\n9. Remedy", "\n14. Authority", "\n5. No Reverse"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(heading))) << heading;
  // Nothing else changes: the words and their order stay.
  QString back = shown;
  back.replace(u'\n', u'\r');
  // Equal sizes show that each tab became exactly one space and nothing was added or dropped.
  EXPECT_EQ(back.size(), nda.size());
  EXPECT_EQ(back, QString(nda).replace(u'\t', u' '));
}

TEST(AgreementTexts, ConsultingAgreementShapeAndFilling) {
  // The consulting template has seven slots: date, company, consultant, scope, amount, due date
  // and acceptance days.
  const QString blank = icaStringWithCreationDate("%@", "%@", "%@", "%@", "%@", "%@", "%@");
  EXPECT_EQ(blank.count("%@"), 7);
  // 52 separators give 53 lines.
  EXPECT_EQ(blank.count('\r'), 52);
  EXPECT_FALSE(blank.contains('\n'));

  // The empty consultant name leaves a double space before "(the “Consultant”)".
  const QString ica = icaStringWithCreationDate("December 29, 2014", "Acme Co", "", "Build a website", "500",
                                                "January 15, 2015", "Two Weeks");
  const QStringList l = lines(ica);
  EXPECT_TRUE(l[0].contains("Halvery"));
  EXPECT_EQ(l[1], "CONSULTING AGREEMENT");
  EXPECT_TRUE(
      l[2].contains("as of December 29, 2014 (the “Effective Date”) by and between Acme Co (the “Company”) "
                    "and  (the “Consultant”)"));
  const qsizetype exhibitA = l.indexOf("Exhibit A Basic Consulting Agreement Terms");
  // ASSERT stops the test when the heading is missing, so l[exhibitA - 1] is never read at index
  // -2.
  ASSERT_GT(exhibitA, 0);
  EXPECT_EQ(l[exhibitA - 1], "");
  // The first three exhibit lines keep a trailing space after the value.
  EXPECT_EQ(l[exhibitA + 1], "Project Scope: Build a website ");
  EXPECT_EQ(l[exhibitA + 2], "Payment Amount: $500 ");
  EXPECT_EQ(l[exhibitA + 3], "Due Date: January 15, 2015 ");
  EXPECT_EQ(l[exhibitA + 4], "Number of days to accept Work Product: Two Weeks");
  EXPECT_EQ(l[exhibitA + 5], "");
  EXPECT_EQ(l[exhibitA + 6], "Exhibit B Intellectual Property Rights");

  const char* sections[] = {"1. Consulting Relationship; Services.",
                            "2. Consulting Fee; Additional Compensation.",
                            "3. Expenses.",
                            "4. Term; Termination; Effect of Termination.",
                            "5. Project Completion and Disputes.",
                            "6. Independent Contractor Relationship.",
                            "7. Intellectual Property Rights.",
                            "8. Representations and Covenants of the Consultant.",
                            "9. Miscellaneous."};
  qsizetype previous = 2;
  for (const char* section : sections) {
    qsizetype at = -1;
    // The scan stops at Exhibit A, so text inside the exhibits cannot match a section heading.
    for (qsizetype i = previous + 1; i < exhibitA; ++i) {
      if (l[i].startsWith(QString::fromUtf8(section))) {
        at = i;
        break;
      }
    }
    EXPECT_GT(at, previous) << section;
    previous = at;
  }
  // Sections 1 to 9 follow one another without empty lines.
  for (qsizetype i = 0; i < exhibitA - 1; ++i) EXPECT_NE(l[i], "") << i;
}

TEST(AgreementTexts, FillPlaceholdersEdgeCases) {
  EXPECT_EQ(fillPlaceholders("a %@ b %@", {"1", "2"}), "a 1 b 2");
  EXPECT_EQ(fillPlaceholders("no placeholders", {"x"}), "no placeholders");
  // The first "%@" takes the value "%@" and the second, with no value left, becomes empty.
  EXPECT_EQ(fillPlaceholders("%@%@", {"%@"}), "%@");  // a missing value leaves nothing
  // Extra values are ignored: the single slot takes "%", and "@" is never used.
  EXPECT_EQ(fillPlaceholders("%@", {"%", "@"}), "%");
}
