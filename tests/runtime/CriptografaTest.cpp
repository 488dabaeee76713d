// Reversible scrambling of stored values and one-way password hashes.
#include "runtime/Criptografa.h"

#include <gtest/gtest.h>

namespace {

class Criptografa : public ::testing::Test
{
protected:
    // SetUp saves the process-wide iteration count before lowering it, and TearDown at 17 puts it
    // back, so tests outside this fixture hash with the value they started with.
    void SetUp() override
    {
        saved = ::Criptografa::IteracoesSenha();
        ::Criptografa::SetIteracoesSenha(2000);  // keep the suite fast
    }
    void TearDown() override { ::Criptografa::SetIteracoesSenha(saved); }
    int saved = 0;
};

TEST_F(Criptografa, CriptoRoundTripsAndStaysPrintable)
{
    QString latin1;  // every character the scrambling moves, and those next to them
    // One string holding every code point from space (0x20) through 0xFF, so each level is tried
    // on the whole upper Latin-1 range in a single sample.
    for (char16_t u = 0x20; u <= 0xFF; ++u)
        latin1 += QChar(u);
    const QString samples[] = {"", "0001", "BE091110100011234567", "Razão Social Ltda - ÇÃ",
                               "a\tb", "~ ÿ", latin1};
    // Level 0 is tried beside the two named levels. Every sample must decode back, keep its length
    // and its count of spaces, and encode the same way twice, so the scrambling has no random
    // part.
    for (int level : {::Criptografa::NivelRegistroEcf, ::Criptografa::NivelIdentificacao, 0}) {
        for (const QString &s : samples) {
            const QString c = Cripto(s, level);
            EXPECT_EQ(Uncripto(c, level), s) << level;
            EXPECT_EQ(c.size(), s.size());
            EXPECT_EQ(Cripto(s, level), c);  // stored values stay readable
            EXPECT_EQ(c.count(' '), s.count(' '));  // no blanks for a trim to eat
            for (int i = 0; i < c.size(); ++i) {
                // A soft hyphen (0xAD) in the input is exempt from the rule that a printable
                // character must stay printable.
                if (s.at(i).isPrint() && s.at(i) != QChar(0xAD)) {
                    EXPECT_TRUE(c.at(i).isPrint()) << c.toStdString();
                }
            }
        }
    }
    const QString serial = "BE091110100011234567";
    // Level 7 is not one of the looped levels. These checks show that the level changes the
    // output, and that decoding with another level does not give the text back.
    EXPECT_NE(Cripto(serial, 7), serial);
    EXPECT_NE(Cripto(serial, 7), Cripto(serial, 5));
    EXPECT_NE(Uncripto(Cripto(serial, 7), 5), serial);
}

TEST_F(Criptografa, PasswordHashMatchesTheStandardDerivation)
{
    // PBKDF2-HMAC-SHA256("password", "salt", 4096) from the published vectors.
    const QString stored = "PBKDF2$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=";
    EXPECT_TRUE(SenhaOK("password", stored));
    // Only the exact text matches: a change of case or a trailing space fails, so SenhaOK neither
    // folds case nor trims.
    EXPECT_FALSE(SenhaOK("Password", stored));
    EXPECT_FALSE(SenhaOK("password ", stored));
}

TEST_F(Criptografa, CriptoPlusIsSaltedAndOnlySenhaOKCompares)
{
    const QString a = CriptoPlus("1234");
    const QString b = CriptoPlus("1234");
    // Two hashes of the same password differ, so each carries its own salt, yet both verify
    // against it.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("1234"));
    EXPECT_TRUE(SenhaOK("1234", a));
    EXPECT_TRUE(SenhaOK("1234", b));
    EXPECT_FALSE(SenhaOK("12345", a));
    EXPECT_FALSE(SenhaOK("", a));
    EXPECT_TRUE(SenhaOK("", CriptoPlus("")));
    EXPECT_TRUE(SenhaOK("sérgio", CriptoPlus("sérgio")));
}

TEST_F(Criptografa, SenhaOKRefusesAnythingButAHash)
{
    const QString hash = CriptoPlus("1234");
    const QStringList parts = hash.split('$');
    // Each refused entry alters one part of a valid hash: a non-numeric, huge or too small
    // iteration count, a cut digest, an empty or non-base64 salt, or another scheme name.
    const QString refused[] = {
        "",
        "1234",
        Cripto("1234", 3),  // an older reversible form is never accepted
        "PBKDF2$abc$" + parts[2] + "$" + parts[3],
        "PBKDF2$999999999$" + parts[2] + "$" + parts[3],  // would stall the till
        "PBKDF2$10$" + parts[2] + "$" + parts[3],
        "PBKDF2$" + parts[1] + "$" + parts[2] + "$" + parts[3].left(10),
        "PBKDF2$" + parts[1] + "$$" + parts[3],
        "PBKDF2$" + parts[1] + "$!!$" + parts[3],
        "SHA1$" + parts[1] + "$" + parts[2] + "$" + parts[3],
    };
    for (const QString &stored : refused)
        EXPECT_FALSE(SenhaOK("1234", stored)) << stored.toStdString();
}

}  // namespace
