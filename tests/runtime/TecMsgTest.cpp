// Message catalogues and the general texts.
#include "runtime/Messagesgerais.h"
#include "runtime/Tec_msg.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TecMsg, LookUpRules)
{
    // Each catalogue line is key|text. A line without a bar, a blank line or a key starting with
    // '#' gives no entry, and a trailing \r is dropped from the text.
    const TMessages m = TMessages::FromText(
        "Chave|Texto\n"
        "chave|Outro\n"                // repeated key: the first line wins
        "linha sem barra\n"
        "\n"
        "# comentario|nao\n"
        "Espaco| com brancos \n"
        "Pct|Valor %s de %s\r\n"
        "Vazio|\n"
        "Barras|a|b\n"
        "OPÇOES|Opções\n");
    // Lookup trims the key and folds case, accented letters included, so opçoes finds OPÇOES. The
    // text keeps its own blanks and any further bars.
    const struct
    {
        const char *key;
        const char *expected;
    } cases[] = {
        {"Chave", "Texto"},
        {"CHAVE", "Texto"},
        {"  chave ", "Texto"},
        {"Espaco", " com brancos "},
        {"pct", "Valor %s de %s"},
        {"Vazio", ""},
        {"Barras", "a|b"},
        {"opçoes", "Opções"},
        {"NaoExiste", ""},
        {"linha sem barra", ""},
        {"# comentario", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m.Msg(QString::fromUtf8(c.key)).toStdString(), c.expected) << c.key;
    // An empty text is still an entry. Contains separates it from a missing key, and Msg returns
    // empty for both.
    EXPECT_TRUE(m.Contains("vazio"));
    EXPECT_FALSE(m.Contains("NaoExiste"));
}

TEST(TecMsg, CatalogueFilesAreUtf8AndAMissingOneIsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Teste.msg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file begins with a byte order mark and uses CRLF endings; the first key still matches,
    // so the mark is not left on it.
    f.write(QStringLiteral("\xFEFF" "Acao|Ação\r\nSenha_NCad|Senha atual informada está incorreta.\r\n").toUtf8());
    f.close();
    const TMessages m = TMessages::FromFile(path);
    EXPECT_EQ(m.Msg("acao"), QStringLiteral("Ação"));
    EXPECT_EQ(m.Msg("Senha_NCad"), QStringLiteral("Senha atual informada está incorreta."));

    // A name with no file behind it gives an empty catalogue, not an error.
    const TMessages none("CatalogoQueNaoExiste");
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Msg("x"), "");
}

TEST(TecMsg, AddedLinesDoNotLeakIntoSharedCatalogues)
{
    // Both objects load the same named catalogue. Text added to one must not reach the other, and
    // an added key that already exists keeps its first text.
    TMessages a("Messagesgerais");
    const TMessages b("Messagesgerais");
    a.AddText("Extra|x\nConnect|outro");
    EXPECT_EQ(a.Msg("Extra"), "x");
    EXPECT_EQ(a.Msg("Connect"), b.Msg("Connect"));  // earlier lines win
    EXPECT_EQ(b.Msg("Extra"), "");
}

TEST(TecMsg, GeneralTextsOfTheWaitAnimation)
{
    for (const char *key : {"Connect", "ProcessWeb", "UnZipFiles", "DownLoad", "CompCacheData",
                            "DowmCacheData", "GetDataServ"})
        EXPECT_FALSE(MsgG(key).isEmpty()) << key;
    EXPECT_EQ(MsgG("connect"), QStringLiteral("Conectando ao servidor..."));
    EXPECT_EQ(MsgG("NaoExiste"), "");
}

}  // namespace
