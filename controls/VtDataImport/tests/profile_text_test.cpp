// The text of a data loading profile: the lines written, read back equal, and damaged texts.

#include "profile_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace vt::dataimport {
namespace {

ProfileInfo sample() {
    ProfileInfo p;
    p.PROFILE_TYPE = 0;
    p.VTC_NAME = QStringLiteral("Sales");
    p.IMPORT_FILE = QStringLiteral("/data/sales=2024.csv");
    p.PROVIDER = QStringLiteral("MSOLAP.2");
    p.DO_ERROR_LOG = 1;
    p.ERROR_LOG_NAME = QStringLiteral("/apps/Error.log");
    p.ON_ERROR_DO = 0;
    p.DO_AUDIT_LOG = QStringLiteral("1");
    p.OVERWRITE_DATA = true;
    p.PROCESS_ALL = 1;
    p.RECORDS_TO_PROCESS = 100;
    p.SEPERATORS = QStringLiteral("\t|#");
    p.CONSECUTIVE = 0;
    p.TEXT_QUALIFIER = QStringLiteral("\"");
    p.HEADER_ROW = true;
    p.START_ROW = 1;
    p.inputFields = {QStringLiteral("product"), QStringLiteral("Region"), QStringLiteral("Sales")};
    p.rules = {{QStringLiteral("product"), QStringLiteral("Product"), QStringLiteral("Load into"), QString()},
               {QString(), QStringLiteral("Region"), QStringLiteral("Default to"), QStringLiteral("North")}};
    return p;
}

TEST(ProfileText, WritesTheLinesInTheirOrder) {
    const QByteArray expected =
        "PROFILE_TYPE=0\r\nVTC_NAME=Sales\r\nIMPORT_FILE=/data/sales=2024.csv\r\nPROVIDER=MSOLAP.2\r\nDO_ERROR_LOG=1\r\n"
        "ERROR_LOG_NAME=/apps/Error.log\r\nON_ERROR_DO=0\r\nDO_AUDIT_LOG=1\r\nINIT_CUBE=False\r\nOVERWRITE_DATA=True\r\n"
        "APPEND_DATA=False\r\nREVERSE_DATA=False\r\nPROCESS_ALL=1\r\nRECORDS_TO_PROCESS=100\r\nSEPERATORS=\t|#\r\n"
        "CONSECUTIVE=0\r\nTEXT_QUALIFIER=\"\r\nHEADER_ROW=True\r\nSTART_ROW=1\r\nINPUT_FIELD_1=product\r\n"
        "INPUT_FIELD_2=Region\r\nINPUT_FIELD_3=Sales\r\nOUTPUT_FIELD_1_INPUT=product\r\nOUTPUT_FIELD_1_MEMBER=\r\n"
        "OUTPUT_FIELD_1_OUTPUT=Product\r\nOUTPUT_FIELD_1_TYPE=Load into\r\nOUTPUT_FIELD_2_INPUT=\r\n"
        "OUTPUT_FIELD_2_MEMBER=North\r\nOUTPUT_FIELD_2_OUTPUT=Region\r\nOUTPUT_FIELD_2_TYPE=Default to\r\n";
    EXPECT_EQ(writeProfile(sample()), expected);
}

TEST(ProfileText, ReadsBackEqualAndWritesTheSameBytesAgain) {
    ProfileInfo p = sample();
    ProfileInfo back;
    ASSERT_EQ(readProfile(writeProfile(p), back), ProfileRead::Ok);
    EXPECT_EQ(back, p);
    EXPECT_EQ(writeProfile(back), writeProfile(p));

    // Texts holding the profile's own separators: "=", line breaks, the escape character, and
    // characters beyond one code page.
    p.IMPORT_FILE = QStringLiteral("/data/a=b=c.csv");
    p.inputFields = {QStringLiteral("two\r\nlines"), QStringLiteral("lf\nonly"), QStringLiteral("\x1bstart"),
                     QStringLiteral("M\u00fcller \u20ac \u4e2d"), QStringLiteral("INPUT_FIELD_9=x")};
    p.rules = {{QStringLiteral("two\r\nlines"), QStringLiteral("Product"), QStringLiteral("Load into"), QString()},
               {QString(), QStringLiteral("Region"), QStringLiteral("Default to"), QStringLiteral("North\rEast")}};
    const QByteArray bytes = writeProfile(p);
    EXPECT_EQ(bytes.count("\r\n"), 19 + 5 + 8);
    ASSERT_EQ(readProfile(bytes, back), ProfileRead::Ok);
    EXPECT_EQ(back, p);
    EXPECT_EQ(writeProfile(back), bytes);
}

TEST(ProfileText, ReaderRules) {
    ProfileInfo p;
    // Unknown keys and lines without "=" are skipped; input fields keep file order whatever their
    // numbers; keys missing stay empty.
    ASSERT_EQ(readProfile("PROFILE_TYPE=1\r\nCOMMENT=x\r\nno equals here\r\nINPUT_FIELD_3=c\r\nINPUT_FIELD_1=a\r\n", p),
              ProfileRead::Ok);
    EXPECT_EQ(p.PROFILE_TYPE, 1);
    EXPECT_EQ(p.inputFields, QStringList({"c", "a"}));
    EXPECT_EQ(p.VTC_NAME, QString());
    EXPECT_FALSE(p.HEADER_ROW);
    // A rule takes the next three lines whatever their keys.
    ASSERT_EQ(readProfile("PROFILE_TYPE=0\r\nOUTPUT_FIELD_1_INPUT=in\r\nX=m\r\nY=out\r\nZ=Load into\r\n", p), ProfileRead::Ok);
    EXPECT_EQ(p.rules, RelationList({{"in", "out", "Load into", "m"}}));
    // Code page 1252 text of an older profile.
    ASSERT_EQ(readProfile("PROFILE_TYPE=0\r\nVTC_NAME=Caf\xE9\r\n", p), ProfileRead::Ok);
    EXPECT_EQ(p.VTC_NAME, QStringLiteral("Caf\u00e9"));
}

// Whatever text reads as a profile, writing what was read gives a text that reads back as the same
// profile and writes the same bytes again. Texts of odd shapes: keys missing, empty values, values
// the reader tidies (blanks, leading zeros, "1" for True), unknown keys, old code page 1252 text,
// and lines drawn at random from such pieces.
TEST(ProfileText, AnyReadableProfileWritesBackToTheSameProfile) {
    auto roundTrip = [](const QByteArray& text) {
        ProfileInfo read;
        if (readProfile(text, read) != ProfileRead::Ok) return;
        SCOPED_TRACE(text.toStdString());
        const QByteArray written = writeProfile(read);
        ProfileInfo again;
        ASSERT_EQ(readProfile(written, again), ProfileRead::Ok);
        EXPECT_EQ(again, read);
        EXPECT_EQ(writeProfile(again), written);
    };
    const QByteArray fixed[] = {
        "PROFILE_TYPE=0\r\n",
        "PROFILE_TYPE=0\r\nDO_AUDIT_LOG=\r\n",
        "PROFILE_TYPE=0\r\nDO_AUDIT_LOG= 007\r\nHEADER_ROW=1\r\nSTART_ROW=-3\r\n",
        "PROFILE_TYPE=0\r\nVTC_NAME=Caf\xE9\r\nSEPERATORS=\t\r\nTEXT_QUALIFIER=\r\n",
        "xx PROFILE_TYPE\r\nINPUT_FIELD_2=b=c\r\nINPUT_FIELD_1=\x1b\r\n",
        "PROFILE_TYPE=0\nOUTPUT_FIELD_1_INPUT=a\nM=\nO=Region\nT=Default to\nCOMMENT\n",
    };
    for (const QByteArray& text : fixed) roundTrip(text);

    const char* pieces[] = {"PROFILE_TYPE=1", "VTC_NAME=", "VTC_NAME= Sales ", "IMPORT_FILE=/a=b.csv", "DO_ERROR_LOG=01",
                            "ERROR_LOG_NAME=\x1bx", "ON_ERROR_DO=1", "DO_AUDIT_LOG=", "DO_AUDIT_LOG=2", "INIT_CUBE=TRUE",
                            "APPEND_DATA=0", "RECORDS_TO_PROCESS= 5", "SEPERATORS=,;", "CONSECUTIVE=1",
                            "TEXT_QUALIFIER='", "HEADER_ROW=false", "START_ROW=2", "INPUT_FIELD_7=x\ry",
                            "OUTPUT_FIELD_1_INPUT=x", "OUTPUT_FIELD_9=\xC4", "UNKNOWN=1", "no equals", "", "=value"};
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int n = 0; n < 3000; ++n) {
        QByteArray text = "PROFILE_TYPE=0\r\n";
        for (uint32_t k = next() % 12; k > 0; --k) text += QByteArray(pieces[next() % std::size(pieces)]) + "\r\n";
        roundTrip(text);
    }
}

TEST(ProfileText, DamagedTexts) {
    ProfileInfo p;
    EXPECT_EQ(readProfile("VTC_NAME=Sales\r\nPROFILE_TYPE=0\r\n", p), ProfileRead::NotAProfile);
    EXPECT_EQ(readProfile("", p), ProfileRead::NotAProfile);
    EXPECT_EQ(readProfile("PROFILE_TYPE=zero\r\n", p), ProfileRead::Damaged);
    EXPECT_EQ(readProfile("PROFILE_TYPE=0\r\nHEADER_ROW=maybe\r\n", p), ProfileRead::Damaged);
    EXPECT_EQ(readProfile("PROFILE_TYPE=0\r\nSTART_ROW=99999999999\r\n", p), ProfileRead::Damaged);
    EXPECT_EQ(readProfile("PROFILE_TYPE=0\r\nOUTPUT_FIELD_1_INPUT=in\r\nOUTPUT_FIELD_1_MEMBER=\r\n", p), ProfileRead::Damaged);
}

}  // namespace
}  // namespace vt::dataimport
