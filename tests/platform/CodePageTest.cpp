// The device code pages: hand-written tables must round-trip every byte and
// put Portuguese letters where the printers expect them.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    for (TCodePage page : {TCodePage::Windows1252, TCodePage::Cp850}) {
        const QString text = DecodeCodePage(all, page);
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(EncodeCodePage(text, page), all);
    }
}

TEST(CodePage, PortugueseLettersLandOnTheirBytes)
{
    const QString text = QStringLiteral("ÇçÃãÕõÉéÁáÚúÍíÓóÊêÂâÔôÀàªº°");
    EXPECT_EQ(ToCp1252(text), text.toLatin1());
    EXPECT_EQ(ToCp850(text),
              QByteArray("\x80\x87\xC7\xC6\xE5\xE4\x90\x82\xB5\xA0\xE9\xA3\xD6\xA1\xE0\xA2"
                         "\xD2\x88\xB6\x83\xE2\x93\xB7\x85\xA6\xA7\xF8"));
    EXPECT_EQ(FromCp850(ToCp850(text)), text);
    EXPECT_EQ(ToCp1252(QStringLiteral("€ – “x”")), QByteArray("\x80 \x96 \x93x\x94"));

    // Every Latin-1 character exists in code page 850.
    QString latin1;
    for (char16_t u = 0xA0; u <= 0xFF; ++u)
        latin1 += QChar(u);
    EXPECT_TRUE(CanEncode(latin1, TCodePage::Cp850));
}

TEST(CodePage, MissingCharactersDegradeToOneByteEach)
{
    EXPECT_EQ(ToCp850(QStringLiteral("€5")), QByteArray("?5"));
    EXPECT_EQ(ToCp1252(QStringLiteral("Erdős")), QByteArray("Erdos"));  // base letter
    EXPECT_EQ(ToCp1252(QStringLiteral("a😀b")), QByteArray("a?b"));     // one per character
    EXPECT_EQ(EncodeCodePage(QStringLiteral("Ω"), TCodePage::Cp850, ' '), QByteArray(" "));
    EXPECT_FALSE(CanEncode(QStringLiteral("€"), TCodePage::Cp850));
}

}  // namespace
