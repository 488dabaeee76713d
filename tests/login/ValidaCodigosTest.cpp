// Look-ups of the sale screens: product codes, scale labels and extra bar
// codes; waiters; balance-family totals.
#include "platform/ClientDataSet.h"
#include "platform/DatabaseSchema.h"
#include "startup/ValidaCodigos.h"
#include "tests/db/DbFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds the in-memory product list for the look-up: eleven string columns of width 30, a float
// tare and two promotion dates, then four rows. Product 2's bar code "55" equals product 1's
// keyboard code, which is what lets Precedence check which match wins. Product 4 has no bar code,
// so only its internal code or an extra bar code can reach it.
void produtos(TClientDataSet &cds)
{
    TFieldDefs &d = cds.FieldDefs();
    for (const char *f : {"CDPRODUTO", "NMPRODUTO", "CDARVPROD", "CDBARPRODUTO", "CDPRODINTE",
                          "CDPROTECLADO", "CDFAMILISALD", "IDPESAPROD", "SGUNIDADE", "IDIMPPRODUTO",
                          "IDTIPOCOMPPROD"})
        d.Add(QLatin1String(f), ftString, 30);
    d.Add(QStringLiteral("QTTARAPROD"), ftFloat);
    d.Add(QStringLiteral("DTINIVGPROMOC"), ftDate);
    d.Add(QStringLiteral("DTFINVGPROMOC"), ftDate);
    // Every field is defined before CreateDataSet, and the rows are appended after it.
    cds.CreateDataSet();
    // code, name, tree, bar code, internal, keyboard, tare
    struct { const char *cd, *nm, *arv, *bar, *inte, *tec; QVariant tara; } linhas[] = {
        {"0000000001", "Um", "100", "7890000000011", "I1", "55", QVariant()},
        {"0000000002", "Dois", "200", "55", "I2", "", 0.25},
        {"0000000003", "Tres", "300", "12345", "I3", "", QVariant()},
        {"0000000004", "Quatro", "400", "", "I4", "", QVariant()},
    };
    for (const auto &l : linhas) {
        cds.Append();
        cds.FieldByName(QStringLiteral("CDPRODUTO")).SetAsString(QLatin1String(l.cd));
        cds.FieldByName(QStringLiteral("NMPRODUTO")).SetAsString(QLatin1String(l.nm));
        cds.FieldByName(QStringLiteral("CDARVPROD")).SetAsString(QLatin1String(l.arv));
        cds.FieldByName(QStringLiteral("CDBARPRODUTO")).SetAsString(QLatin1String(l.bar));
        cds.FieldByName(QStringLiteral("CDPRODINTE")).SetAsString(QLatin1String(l.inte));
        cds.FieldByName(QStringLiteral("CDPROTECLADO")).SetAsString(QLatin1String(l.tec));
        // Rows with an invalid QVariant leave the tare null, and OutputsAndEmptyList expects that
        // null to come back as "0".
        cds.FieldByName(QStringLiteral("QTTARAPROD")).SetValue(l.tara);
        cds.Post();
    }
}

// Runs once per database engine. The extra bar codes go into the live table CDBARRAPROD, while the
// products live only in the client data set. Every message the validator would show is collected
// in erros instead.
class ProductLookup : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // A skipped engine returns before anything is loaded, so the members stay unset.
        if (IsSkipped())
            return;
        // Two extra bar codes: "9990001" maps to product 4 and "77777" to product 2. The second is
        // also the piece cut from the scale label "2777770001507".
        DbSchema::LoadRows(Live(), R"({"CDBARRAPROD": [{"CDBARRAPROD": "9990001", "CDPRODUTO": "0000000004"},
                                                       {"CDBARRAPROD": "77777", "CDPRODUTO": "0000000002"}]})");
        produtos(m_cds);
        // The validator reads products through this pointer. m_cds is declared before v, so it is
        // built before v and destroyed after it.
        v.cdsProdutos = &m_cds;
        // Capturing this lets each test clear and inspect erros between look-ups.
        v.MostraErro = [this](const QString &t) { erros << t; };
    }
    // The product found for a code, or "" with the error shown.
    QString Busca(const QString &codigo)
    {
        // The eleven outputs are passed by reference in the validator's order; only the code and
        // the tare are kept.
        QString cd, nm, arv, fam, pesa, un, tara, imp, comp, fim, ini;
        bool achou = true;
        // achou starts true, so the check below fails if the return value and achou disagree,
        // whichever way the look-up went.
        const bool ok = v.ValidaProduto_Codigo(cd, nm, arv, fam, pesa, un, tara, imp, comp, fim, ini, codigo, achou);
        EXPECT_EQ(ok, achou);
        // Kept even when the look-up fails, so a test can read the tare of the last look-up.
        ultimaTara = tara;
        return ok ? cd : QString();
    }
    TClientDataSet m_cds;
    TValidaCodigos v;
    QStringList erros;
    QString ultimaTara;
};

// Each case sets the screen layout (stIdTpTelaVe) and the scale-label switch before the look-up.
// Layout "2" is the one case where the keyboard code "55" wins over the same bar code.
TEST_P(ProductLookup, Precedence)
{
    struct { const char *layout, *balanca, *codigo, *produto; } casos[] = {
        {"3", "N", "55", "0000000002"},             // bar code beats the keyboard code...
        {"2", "N", "55", "0000000001"},             // ...except on the keyboard terminal
        {"3", "N", "100", "0000000001"},            // tree code
        {"3", "N", "0000000003", "0000000003"},     // product code
        {"3", "N", "I4", "0000000004"},             // internal code
        {"3", "N", "9990001", "0000000004"},        // extra bar code
        {"3", "N", "300", "0000000003"},
        // Scale labels: positions 2 to 6 hold the product's bar code.
        {"3", "S", "2123450001507", "0000000003"},
        {"3", "S", "2777770001507", "0000000002"},  // piece is an extra bar code
        {"3", "S", "7890000000011", "0000000001"},  // piece is nothing: the whole code
        {"3", "S", "55", "0000000002"},             // too short for a label
        {"3", "N", "2123450001507", ""},            // labels off: not a product
        {"3", "N", "nada", ""},
    };
    // Positions 2 to 6 cut five characters from a label. "2123450001507" gives "12345", product
    // 3's bar code, and "2777770001507" gives "77777", an extra bar code of product 2.
    v.stNrPosIniCodBarr = QStringLiteral("2");
    v.stNrPosFinCodBarr = QStringLiteral("6");
    for (const auto &c : casos) {
        v.stIdTpTelaVe = QLatin1String(c.layout);
        v.stIdLCdBarBalaTol = QLatin1String(c.balanca);
        // Cleared for each case, so each expectation sees only the messages of its own look-up.
        erros.clear();
        EXPECT_EQ(Busca(QLatin1String(c.codigo)), QLatin1String(c.produto)) << c.codigo << " layout " << c.layout;
        // Each failing code must raise exactly the one "not registered" message, and each success
        // must raise none.
        if (QLatin1String(c.produto).isEmpty())
            EXPECT_EQ(erros, QStringList{QStringLiteral("Produto não cadastrado.")});
        else
            EXPECT_TRUE(erros.isEmpty()) << erros.join(';').toStdString();
    }
}

// The tare comes back as text with a comma decimal mark: null gives "0" and 0.25 gives "0,25".
TEST_P(ProductLookup, OutputsAndEmptyList)
{
    v.stIdTpTelaVe = QStringLiteral("3");
    EXPECT_EQ(Busca(QStringLiteral("100")), "0000000001");
    EXPECT_EQ(ultimaTara, "0");  // empty tare
    EXPECT_EQ(Busca(QStringLiteral("200")), "0000000002");
    EXPECT_EQ(ultimaTara, "0,25");
    // Any message from this empty code is dropped by the clear below and not checked.
    EXPECT_EQ(Busca(QString()), "");  // an empty code matches nothing

    // With no products at all, a different message is expected than for an unknown code.
    m_cds.EmptyDataSet();
    erros.clear();
    EXPECT_EQ(Busca(QStringLiteral("100")), "");
    EXPECT_EQ(erros, QStringList{QStringLiteral("Tabela de produtos vazia.")});
}

// Runs every ProductLookup test once for each engine in DbEngines.
INSTANTIATE_TEST_SUITE_P(Engines, ProductLookup, DbEngines, DbEngineParamName);

// ------------------------------------------------------------ waiters

void tabela(TClientDataSet &cds, const QStringList &campos, const QList<QStringList> &linhas)
{
    // Every column is a 12-character string. A row shorter than campos leaves its missing columns
    // empty, because QStringList::value returns an empty string past the end.
    for (const QString &c : campos)
        cds.FieldDefs().Add(c, ftString, 12);
    cds.CreateDataSet();
    for (const QStringList &l : linhas) {
        cds.Append();
        for (int i = 0; i < campos.size(); ++i)
            cds.FieldByName(campos[i]).SetAsString(l.value(i));
        cds.Post();
    }
}

// The login is branch 0001 with till 001 open. In mode "1", a waiter's own branch and till are
// compared with the login's. A waiter with no branch instead needs its operator listed in
// operador, with a filiOper row naming the login branch.
TEST(WaiterLookup, FullCheckInModeOne)
{
    TClientDataSet garcom, operador, filiOper;
    tabela(garcom, {"CDVENDEDOR", "NMFANVEN", "CDOPERADOR", "CDFILIAL", "CDCAIXA"},
           {{"0001", "Ana", "OP1", "0001", "001"},
            {"0002", "Bia", "OP2", "0002", ""},
            {"0003", "Caio", "OP3", "0001", "002"},
            {"0004", "Davi", "OP4", "", ""},
            {"0005", "Eva", "OP5", "", ""},
            {"0006", "Flor", "OP6", "", ""}});
    tabela(operador, {"CDOPERADOR"}, {{"OP4"}, {"OP6"}});
    tabela(filiOper, {"CDOPERADOR", "CDFILIAL"}, {{"OP4", "0001"}, {"OP6", "0002"}});

    TValidaCodigos v;
    v.cdsGarcom = &garcom;
    v.cdsOperador = &operador;
    v.cdsFiliOper = &filiOper;
    v.stFilialLogin = QStringLiteral("0001");
    v.stCaixaAber = QStringLiteral("001");
    QStringList erros;
    v.MostraErro = [&](const QString &t) { erros << t; };

    struct { const char *codigo, *modo; bool ok; const char *nome, *erro; } casos[] = {
        {"0001", "1", true, "Ana", nullptr},
        {"0002", "1", false, "", "Garçom não está associado a filial"},
        {"0003", "1", false, "", "Garçom não está associado ao caixa."},
        {"0004", "1", true, "Davi", nullptr},  // no branch, its operator is of the branch
        {"0005", "1", false, "", "Garçom não possui operador associado."},
        {"0006", "1", false, "", "Operador não está associado a filial."},
        {"0002", "0", true, "Bia", nullptr},   // other modes only look the waiter up
        {"0009", "1", false, "", "Garçom não cadastrado.."},
    };
    for (const auto &c : casos) {
        erros.clear();
        QString nome;
        EXPECT_EQ(v.ValidaGarcom(nome, QLatin1String(c.codigo), QLatin1String(c.modo)), c.ok) << c.codigo;
        EXPECT_EQ(nome, QLatin1String(c.nome)) << c.codigo;
        EXPECT_EQ(erros, c.erro ? QStringList{QString::fromUtf8(c.erro)} : QStringList()) << c.codigo;
    }

    // An empty code succeeds and leaves the name untouched. Once the waiter table is emptied, the
    // look-up fails without showing any message.
    erros.clear();
    QString nome = QStringLiteral("antes");
    EXPECT_TRUE(v.ValidaGarcom(nome, QString(), QStringLiteral("1")));
    EXPECT_EQ(nome, "antes");
    garcom.EmptyDataSet();
    EXPECT_FALSE(v.ValidaGarcom(nome, QStringLiteral("0001"), QStringLiteral("1")));
    EXPECT_TRUE(erros.isEmpty());
}

// ------------------------------------------------------------ balance families

TEST(BalanceFamilies, AddAndSubtract)
{
    // fam starts with no fields; the first addFamiliaSaldo call defines them.
    TClientDataSet fam;
    // Returns a family's total, or an invalid QVariant when its row is absent. Locate also moves
    // the cursor to that row.
    auto valor = [&](const char *f) -> QVariant {
        return fam.Locate(QStringLiteral("CDFAMILISALD"), QLatin1String(f))
                   ? QVariant(fam.FieldByName(QStringLiteral("VRSALDCONFAM")).AsFloat())
                   : QVariant();
    };
    addFamiliaSaldo(fam, QStringLiteral("001"), 10.0, true);  // creates the set
    addFamiliaSaldo(fam, QStringLiteral("002"), 4.0, true);
    // An existing family is summed into its row, 10 + 5.5 = 15.5, and the count stays at two.
    addFamiliaSaldo(fam, QStringLiteral("001"), 5.5, true);
    EXPECT_DOUBLE_EQ(valor("001").toDouble(), 15.5);
    EXPECT_EQ(fam.RecordCount(), 2);

    // An unknown family changes nothing, wherever the cursor stands.
    ASSERT_TRUE(fam.Locate(QStringLiteral("CDFAMILISALD"), QStringLiteral("001")));
    // Subtracting for family 009, which has no row, must neither create one nor change the row
    // under the cursor.
    addFamiliaSaldo(fam, QStringLiteral("009"), 3.0, false);
    EXPECT_DOUBLE_EQ(valor("001").toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(valor("002").toDouble(), 4.0);

    // 15.5 − 5.5 = 10.
    addFamiliaSaldo(fam, QStringLiteral("001"), 5.5, false);
    EXPECT_DOUBLE_EQ(valor("001").toDouble(), 10.0);
    // 10 − 10 = 0, so the row is deleted instead of being kept at zero.
    addFamiliaSaldo(fam, QStringLiteral("001"), 10.0, false);  // the whole amount: row gone
    EXPECT_FALSE(valor("001").isValid());
    // A remainder that rounds to zero removes the row just as an exact zero does, leaving the set
    // empty.
    addFamiliaSaldo(fam, QStringLiteral("002"), 3.996, false);  // 0.004 rounds to 0
    EXPECT_FALSE(valor("002").isValid());
    EXPECT_EQ(fam.RecordCount(), 0);
}

}  // namespace
