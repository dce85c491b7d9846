/*
 * Checks the single-byte Windows code page conversions: all 256 byte values survive a round trip
 * through text, marked characters map both ways, and characters outside the code page become "?".
 * The byte-wise helpers appendUtf8, isSpace and trimmed must give what converting to QString first
 * gives.
 */
#include "app/core/cp1252.h"

#include <gtest/gtest.h>

using namespace vandrel;

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(cp1252::fromUnicode(cp1252::toUnicode(all)), all);
}

TEST(Cp1252, MapsTheWindowsCharacters)
{
    // 151 is the em dash of the page-break line; 128 the euro sign.
    EXPECT_EQ(cp1252::toUnicode(QByteArray("\x97\x80\xe9", 3)), QString::fromUtf8("—€é"));
    EXPECT_EQ(cp1252::fromUnicode(QString::fromUtf8("geïnstalleerd — €")),
              QByteArray("ge\xefnstalleerd \x97 \x80"));
    // Omega is not in the code page, so it becomes "?".
    EXPECT_EQ(cp1252::fromUnicode(QString::fromUtf8("Ωx")), QByteArray("?x"));
}

// The byte-wise helpers of the bulk readers must say what the text conversions say.
TEST(Cp1252, ByteHelpersAgreeWithTheTextConversion)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        QByteArray utf8;
        cp1252::appendUtf8(utf8, one);
        EXPECT_EQ(utf8, cp1252::toUnicode(one).toUtf8()) << b;
        EXPECT_EQ(cp1252::isSpace(static_cast<unsigned char>(b)), cp1252::toUnicode(one).at(0).isSpace()) << b;
    }
    // The cases cover empty text, the no-break space A0, byte 85 and the control bytes 0B, 0C and
    // 0D, where trimming by bytes must match QString's trimming.
    const QByteArray cases[] = {"", "  ", "abc", " \t a b \r\n", "\xA0" "caf\xE9\xA0", "\x80 \x85\x97", "\x0B\x0Cx\x0D"};
    for (const QByteArray& text : cases) {
        QByteArray utf8 = "voor";
        cp1252::appendUtf8(utf8, text);
        EXPECT_EQ(utf8, "voor" + cp1252::toUnicode(text).toUtf8()) << text.toHex().constData();
        EXPECT_EQ(cp1252::toUnicode(cp1252::trimmed(text).toByteArray()), cp1252::toUnicode(text).trimmed())
            << text.toHex().constData();
    }
}
