// The login server on both engines: operators and rights, the till opening,
// the shift look-ups, the password rules and the product selection.
#include "platform/ClientDataSet.h"
#include "platform/DatabaseSchema.h"
#include "runtime/Criptografa.h"
#include "startup/Srv_Zov00001.h"
#include "startup/Srv_Zov10000.h"
#include "tests/db/DbFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

namespace L = Srv_Zov00001;

// Turns a server result into a client data set for the checks below. A result that isn't a packet
// is recorded as a non-fatal failure with its error text, and the data set is still returned
// without data, so the caller's own assertion reports the mismatch instead of the test stopping
// here.
std::unique_ptr<TClientDataSet> abre(const TServerResult &r)
{
    auto cds = std::make_unique<TClientDataSet>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and can't be used
    // inside a function that returns a value.
    EXPECT_TRUE(r.IsPacket()) << r.ErrorText().toStdString();
    if (r.IsPacket())
        cds->SetData(r.AsPacket());
    return cds;
}

// Gathers one field's values in the data set's current order, so tests can compare whole columns,
// order included, with a single EXPECT_EQ.
QStringList coluna(TClientDataSet &cds, const char *campo)
{
    QStringList out;
    // Guards against a data set that was never loaded, such as the one abre returns for an error
    // result; the list then compares as empty instead of navigation failing.
    if (!cds.Active())
        return out;
    // Leaves the cursor at Eof; callers that read a field afterwards first reposition it with
    // Locate.
    for (cds.First(); !cds.Eof(); cds.Next())
        out << cds.FieldByName(QLatin1String(campo)).AsString();
    return out;
}

// Fixture for the login server tests, run once per database engine by the instantiations at the
// end of the file; DbFixture supplies Live, Exec, Scalar and Count.
class LoginServer : public DbFixture
{
protected:
    // Loads table rows given as JSON, keyed by table name, into the live database; each test loads
    // only the rows it needs.
    void Carrega(const char *json) { DbSchema::LoadRows(Live(), QByteArray(json)); }
    // First value of a query, read as text; a query with no row gives an empty string through
    // QVariant.
    QString Texto(const QString &sql, const TParams &p = {}) { return Scalar(sql, p).toString(); }
};

// ------------------------------------------------------------ operator and rights

const char *const kOperadores = R"({
 "GRUPOPER": [
  {"CDGRUPOPER": "01", "DSSENHACAIXA": "SNC"}, {"CDGRUPOPER": "02", "DSSENHACAIXA": "NCN"},
  {"CDGRUPOPER": "03", "DSSENHACAIXA": "SN"},  {"CDGRUPOPER": "04", "DSSENHACAIXA": "NNS"},
  {"CDGRUPOPER": "05", "DSSENHACAIXA": "NNS"}, {"CDGRUPOPER": "06", "DSSENHACAIXA": "SN"},
  {"CDGRUPOPER": "07", "DSSENHACAIXA": "S C"}],
 "OPERADOR": [
  {"CDOPERADOR": "000000000001", "NMOPERADOR": "Um", "IDOPERATIVO": ""},
  {"CDOPERADOR": "000000000002", "NMOPERADOR": "Dois"},
  {"CDOPERADOR": "000000000003", "NMOPERADOR": "Tres"},
  {"CDOPERADOR": "000000000004", "NMOPERADOR": "Quatro", "IDOPERATIVO": "I"},
  {"CDOPERADOR": "000000000005", "NMOPERADOR": "Sem grupo"}],
 "OPERGRUPOP": [
  {"CDGRUPOPER": "01", "CDOPERADOR": "000000000001"}, {"CDGRUPOPER": "02", "CDOPERADOR": "000000000001"},
  {"CDGRUPOPER": "03", "CDOPERADOR": "000000000002"}, {"CDGRUPOPER": "04", "CDOPERADOR": "000000000002"},
  {"CDGRUPOPER": "05", "CDOPERADOR": "000000000003"}, {"CDGRUPOPER": "06", "CDOPERADOR": "000000000003"},
  {"CDGRUPOPER": "07", "CDOPERADOR": "000000000004"}],
 "FILIOPER": [
  {"CDOPERADOR": "000000000001", "CDFILIAL": "0001"},
  {"CDOPERADOR": "000000000004", "CDFILIAL": "0001"}]
})";

// Operator 2 lists "SN" before "NNS", operator 3 lists "NNS" before "SN", and both must come out
// as "SNS", so the merge can't depend on row order or on which string is longer.
TEST_P(LoginServer, RightsAreMergedOverEveryGroupWhateverTheRowOrder)
{
    Carrega(kOperadores);
    // Traced for operator 1, "SNC" with "NCN": position 1 S over N gives S, position 2 C over N
    // gives C, position 3 C over N gives C, so "SCC". The expected group is the first of each
    // operator's groups in kOperadores.
    struct { const char *op; const char *direitos; const char *grupo; } casos[] = {
        {"000000000001", "SCC", "01"},
        {"000000000002", "SNS", "03"},  // shorter string first
        {"000000000003", "SNS", "05"},  // longer string first
        {"000000000004", "S C", "07"},  // one group: as stored
    };
    // Operator 4 keeps "S C" with its blank, although a merge turns a blank into N, so a single
    // group is returned as stored.
    for (const auto &c : casos) {
        auto cds = abre(L::getControleAcess(QLatin1String(c.op)));
        ASSERT_EQ(cds->RecordCount(), 1) << c.op;
        EXPECT_EQ(cds->FieldByName(QStringLiteral("DSSENHACAIXA")).AsString(), QLatin1String(c.direitos)) << c.op;
        EXPECT_EQ(cds->FieldByName(QStringLiteral("CDGRUPOPER")).AsString(), QLatin1String(c.grupo)) << c.op;
        EXPECT_EQ(cds->FieldByName(QStringLiteral("CDOPERADOR")).AsString(), QLatin1String(c.op));
    }
    // Operator 5 has no group row, so the access query returns no record at all.
    EXPECT_TRUE(abre(L::getControleAcess(QStringLiteral("000000000005")))->IsEmpty());
}

// Operator look-ups: group validation returns a word, the branch check returns one row or none.
TEST_P(LoginServer, OperatorChecks)
{
    Carrega(kOperadores);
    // Typed without the zeros, the operator is still found with its group.
    EXPECT_EQ(L::getValGrupoOperador(QStringLiteral("1")).AsString(), "OK");
    // The operator row exists but has no OPERGRUPOP row, which is reported apart from an operator
    // that doesn't exist.
    EXPECT_EQ(L::getValGrupoOperador(QStringLiteral("000000000005")).AsString(), "OPE_SEMGRUPO");
    EXPECT_EQ(L::getValGrupoOperador(QStringLiteral("99")).AsString(), "OPE_NEXISTE");

    // Operator 1 is linked to branch 0001 through FILIOPER, so the row comes back enabled.
    auto ok = abre(L::getValOperador(QStringLiteral("000000000001"), QStringLiteral("0001")));
    ASSERT_EQ(ok->RecordCount(), 1);
    EXPECT_EQ(ok->FieldByName(QStringLiteral("HABILITADO")).AsString(), "S");
    // IDOPERATIVO was loaded as an empty string and is read back as "A"; operator 4, loaded with
    // "I", keeps it.
    EXPECT_EQ(ok->FieldByName(QStringLiteral("IDOPERATIVO")).AsString(), "A");  // empty reads "A"
    // Unlike getControleAcess, this look-up gives the first group's rights, "SNC", not the merged
    // "SCC".
    EXPECT_EQ(ok->FieldByName(QStringLiteral("DSSENHACAIXA")).AsString(), "SNC");  // first group, unmerged

    auto inativo = abre(L::getValOperador(QStringLiteral("000000000004"), QStringLiteral("0001")));
    EXPECT_EQ(inativo->FieldByName(QStringLiteral("IDOPERATIVO")).AsString(), "I");

    // Branch 0002 has no FILIOPER row for operator 1: a row still comes back, marked "N", and here
    // IDOPERATIVO stays empty instead of reading "A".
    auto fora = abre(L::getValOperador(QStringLiteral("000000000001"), QStringLiteral("0002")));
    ASSERT_EQ(fora->RecordCount(), 1);
    EXPECT_EQ(fora->FieldByName(QStringLiteral("HABILITADO")).AsString(), "N");
    EXPECT_EQ(fora->FieldByName(QStringLiteral("IDOPERATIVO")).AsString(), "");

    // Without a group the operator gets no row, even for a branch it could use.
    EXPECT_TRUE(abre(L::getValOperador(QStringLiteral("000000000005"), QStringLiteral("0001")))->IsEmpty());
}

// Every look-up that reads GRUPOPER must turn the database failure into an error result with text,
// not an exception or an empty packet.
TEST_P(LoginServer, DatabaseErrorsComeBackAsErrorResults)
{
    Carrega(kOperadores);
    Exec(QStringLiteral("DROP TABLE GRUPOPER"));
    for (const TServerResult &r : {L::getControleAcess(QStringLiteral("000000000001")),
                                   L::getValOperador(QStringLiteral("000000000001"), QStringLiteral("0001")),
                                   L::getValGrupoOperador(QStringLiteral("000000000001")),
                                   L::getControleSenhaGrupoPrincipal(QStringLiteral("000000000001"))}) {
        EXPECT_TRUE(r.IsError());
        EXPECT_FALSE(r.ErrorText().isEmpty());
    }
    // The password check reads PARAMSENHA; with both tables now gone it must still answer with an
    // error result.
    Exec(QStringLiteral("DROP TABLE PARAMSENHA"));
    EXPECT_TRUE(L::getControleSenha(QStringLiteral("000000000001"), QStringLiteral("X")).IsError());
}

// ------------------------------------------------------------ till opening

const char *const kCaixa = R"({
 "TIPORECE": [{"CDTIPORECE": "002", "NMTIPORECE": "Cheque"}, {"CDTIPORECE": "001", "NMTIPORECE": "Dinheiro"}],
 "OPERADOR": [{"CDOPERADOR": "000000000001", "NMOPERADOR": "Um"},
              {"CDOPERADOR": "000000000002", "NMOPERADOR": "Dois"}]
})";

TEST_P(LoginServer, OpeningWritesShiftMovementAndDocument)
{
    Carrega(kCaixa);
    const QString abertura = QStringLiteral("12/12/2026 10:30:15");
    // An empty result means success. "000123", "000045" and "SERIE1" become the document's
    // counters and series, 150.0 the amount, "0007" the till's ECF number. "------" matches no
    // TIPORECE row, and the movement ends up in the lowest code, "001".
    ASSERT_TRUE(L::setAbreCaixa("0001", "001", abertura, "000000000001", "000123", "000045", "SERIE1",
                                150.0, "------", "0007", "").IsEmpty());

    EXPECT_EQ(Count("TURCAIXA"), 1);
    EXPECT_EQ(Texto("SELECT CDOPERABER FROM TURCAIXA"), "000000000001");
    EXPECT_EQ(Texto("SELECT NRECFTURCAIX FROM TURCAIXA"), "0007");
    // The document is written with type 'CN' and the counters given to the opening.
    EXPECT_EQ(Count("DOCNFISCECF", "IDTPDENOMDOCNF = 'CN' AND NRCOODOCNFIS = '000123'"
                                   " AND NRGNFDOCNFIS = '000045' AND NRSERIEEFCDOCNF = 'SERIE1'"), 1);
    // The movement points at the document, in the lowest payment kind.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM MOVCAIXA M WHERE M.IDTIPOMOVIVE = 'A'"
                                    " AND M.VRMOVIVEND = 150 AND M.CDTIPORECE = '001'"
                                    " AND M.NRSEQCAIXADOCNF = (SELECT D.NRSEQECFDOCNF FROM DOCNFISCECF D)"))
                  .toInt(),
              1);

    // The open shift comes back joined with the name of its payment kind, "Dinheiro" being the
    // name of code "001".
    auto cds = abre(L::getValidaAbertura("0001", "001"));
    ASSERT_EQ(cds->RecordCount(), 1);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("NMTIPORECE")).AsString(), "Dinheiro");
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DTABERCAIX")).AsDateTime(),
              QDateTime(QDate(2026, 12, 12), QTime(10, 30, 15)));

    // The operator changes; the one who opened stays.
    ASSERT_TRUE(L::setGravaTurCaixa("0001", "001", abertura, "000000000002").IsEmpty());
    // Changing the operator rewrites CDOPERADOR only; CDOPERABER keeps whoever opened the till.
    EXPECT_EQ(Texto("SELECT CDOPERADOR FROM TURCAIXA"), "000000000002");
    EXPECT_EQ(Texto("SELECT CDOPERABER FROM TURCAIXA"), "000000000001");
    // getValAbertura names the current operator, not the one who opened.
    EXPECT_EQ(abre(L::getValAbertura("0001", "001"))->FieldByName(QStringLiteral("NMOPERADOR")).AsString(), "Dois");
}

// Either condition alone is enough to skip the document: till 001 opens with amount 0, till 002
// with no receipt counters.
TEST_P(LoginServer, OpeningWithoutAmountOrReceiptWritesNoDocument)
{
    Carrega(kCaixa);
    // Amount 0: the shift and a movement of 0.
    ASSERT_TRUE(L::setAbreCaixa("0001", "001", "12/12/2026 08:00:00", "000000000001", "000123", "1",
                                "S1", 0.0, "002", "", "").IsEmpty());
    // No receipt counter: no document either.
    ASSERT_TRUE(L::setAbreCaixa("0001", "002", "12/12/2026 08:00:00", "000000000001", "", "",
                                "S1", 80.0, "002", "", "").IsEmpty());
    // Neither opening writes a document.
    EXPECT_EQ(Count("DOCNFISCECF"), 0);
    // An empty ECF number is stored as NULL, not as an empty string.
    EXPECT_EQ(Count("TURCAIXA", "NRECFTURCAIX IS NULL"), 2);
    // A zero amount still writes its movement, in the kind passed, "002".
    EXPECT_EQ(Count("MOVCAIXA", "CDCAIXA = '001' AND VRMOVIVEND = 0 AND CDTIPORECE = '002'"), 1);
    // With no document the movement's link to it stays NULL.
    EXPECT_EQ(Count("MOVCAIXA", "CDCAIXA = '002' AND VRMOVIVEND = 80 AND NRSEQCAIXADOCNF IS NULL"), 1);
}

// With MOVCAIXA gone the movement insert fails, and neither the shift nor the document may
// survive; the opening is all or nothing.
TEST_P(LoginServer, FailedMovementRollsTheWholeOpeningBack)
{
    Carrega(kCaixa);
    Exec(QStringLiteral("DROP TABLE MOVCAIXA"));
    const TServerResult r = L::setAbreCaixa("0001", "001", "12/12/2026 08:00:00", "000000000001",
                                            "000123", "1", "S1", 50.0, "001", "0007", "");
    EXPECT_TRUE(r.IsError());
    EXPECT_EQ(Count("TURCAIXA"), 0);
    EXPECT_EQ(Count("DOCNFISCECF"), 0);
    // The failure must also end the transaction, so the shared connection isn't left holding one
    // for later tests.
    EXPECT_FALSE(Live().InTransaction());
}

// "32/13/2026" has an impossible day and month and no time; the opening is refused and nothing is
// written.
TEST_P(LoginServer, BadOpeningMomentIsAnError)
{
    Carrega(kCaixa);
    EXPECT_TRUE(L::setAbreCaixa("0001", "001", "32/13/2026", "000000000001", "", "", "S1", 0.0, "001", "", "")
                    .IsError());
    EXPECT_EQ(Count("TURCAIXA"), 0);
}

TEST_P(LoginServer, DaysWithSalesButNoZReduction)
{
    // Every date is relative to today, so the window of days holds whenever the test runs.
    const QDate hoje = QDate::currentDate();
    auto venda = [&](const char *nr, int dias) {
        Exec(QStringLiteral("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, DTENTRVENDA)"
                            " VALUES ('0001', '001', :P_NR, :P_DIA)"),
             {{QStringLiteral("P_NR"), QLatin1String(nr)}, {QStringLiteral("P_DIA"), hoje.addDays(-dias)}});
    };
    venda("0000000001", 0);   // today: the day is still open
    venda("0000000002", 1);
    venda("0000000003", 1);   // the same day once
    venda("0000000004", 3);   // has its reduction
    venda("0000000005", 5);
    venda("0000000006", 6);   // out of the window
    // The sale on till 002 must not be reported for till 001.
    Exec(QStringLiteral("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, DTENTRVENDA)"
                        " VALUES ('0001', '002', '0000000007', :P_DIA)"),
         {{QStringLiteral("P_DIA"), hoje.addDays(-2)}});  // another till
    // The reduction carries a time, 23:10, yet it covers the whole day of its date, three days
    // ago.
    Exec(QStringLiteral("INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRREDREDZ, NRREINIREDZ)"
                        " VALUES ('0001', '001', '0001', :P_DT, '0004', '0002')"),
         {{QStringLiteral("P_DT"), QDateTime(hoje.addDays(-3), QTime(23, 10))}});

    auto cds = abre(L::getDatRedzNCad("0001", "001"));
    QList<QDate> dias;
    for (cds->First(); !cds->Eof(); cds->Next())
        dias << cds->FieldByName(QStringLiteral("DTENTRVENDA")).AsDate();
    // Traced: today is still open, day -1 appears once for two sales, day -3 has its reduction,
    // day -5 stays, day -6 is out of the window; the result is ascending, day -5 then day -1.
    EXPECT_EQ(dias, (QList<QDate>{hoje.addDays(-5), hoje.addDays(-1)}));

    // A till without any reduction answers just the separator "@".
    EXPECT_EQ(L::getDadosUltRedZ("0001", "002").AsString(), "@");
    Exec(QStringLiteral("INSERT INTO REDUCAOZ (CDFILIAL, CDCAIXA, NRECFREDZ, DTREDUCAOZ, NRREDREDZ, NRREINIREDZ)"
                        " VALUES ('0001', '001', '0001', :P_DT, '0005', '0003')"),
         {{QStringLiteral("P_DT"), QDateTime(hoje.addDays(-1), QTime(23, 10))}});
    // With two reductions the later one, day -1, wins: NRREDREDZ and NRREINIREDZ joined by "@",
    // "0005@0003" rather than "0004@0002".
    EXPECT_EQ(L::getDadosUltRedZ("0001", "001").AsString(), "0005@0003");
}

// Two calls for the same till and moment must give different numbers, each ten characters long.
TEST_P(LoginServer, NextMovementNumbersDiffer)
{
    const TServerResult a = L::getPrxMovCaixa("0001", "001", "12/12/2026 08:00:00", "");
    const TServerResult b = L::getPrxMovCaixa("0001", "001", "12/12/2026 08:00:00", "");
    ASSERT_TRUE(a.IsValue()) << a.ErrorText().toStdString();
    EXPECT_EQ(a.AsString().size(), 10);
    EXPECT_NE(a.AsString(), b.AsString());
}

// ------------------------------------------------------------ passwords

class LoginPasswords : public LoginServer
{
protected:
    // Password tests: one policy row, two operators and four older passwords of operator 1.
    void SetUp() override
    {
        LoginServer::SetUp();
        // A skipped engine leaves no database to load, and m_iteracoes stays 0 so TearDown
        // restores nothing.
        if (IsSkipped())
            return;
        // The hashing cost is saved and lowered to 1000 so CriptoPlus stays quick over the history
        // rows; TearDown puts the saved value back.
        m_iteracoes = Criptografa::IteracoesSenha();
        Criptografa::SetIteracoesSenha(1000);
        // The picture "XXXXXX[M2]" asks for length 6 and two letters, and NRALTSENHREP 3 is how
        // far back the history reaches. Operator 1's main group is 01, listed second and flagged
        // with a lower-case "s"; operator 2's main group, 02, has an empty flag.
        Carrega(R"({
 "PARAMSENHA": [{"NRALTSENHREP": 3, "CDPICTSENHA": "XXXXXX[M2]", "IDUTCTRLSEN": "S"}],
 "GRUPOPER": [{"CDGRUPOPER": "01", "DSSENHACAIXA": "S", "IDUTCTRSENOP": "s"},
              {"CDGRUPOPER": "02", "DSSENHACAIXA": "S", "IDUTCTRSENOP": ""}],
 "OPERADOR": [{"CDOPERADOR": "000000000001", "NMOPERADOR": "Um", "IDSTATUSENHA": "B"},
              {"CDOPERADOR": "000000000002", "NMOPERADOR": "Dois"}],
 "OPERGRUPOP": [{"CDGRUPOPER": "02", "CDOPERADOR": "000000000001", "IDMENUPRINOP": "N"},
                {"CDGRUPOPER": "01", "CDOPERADOR": "000000000001", "IDMENUPRINOP": "S"},
                {"CDGRUPOPER": "02", "CDOPERADOR": "000000000002", "IDMENUPRINOP": "S"}]
})");
        // History, latest last: HISTAA4 is the latest.
        for (int i = 1; i <= 4; ++i)
            Exec(QStringLiteral("INSERT INTO CONTROLSENHA (CDOPERADOR, DTALTSENHA, CDSENHALT, IDATUCTRLSENHA)"
                                " VALUES ('000000000001', :P_DT, :P_S, 'I')"),
                 {{QStringLiteral("P_DT"), QDateTime(QDate(2026, 1, i), QTime(9, 0))},
                  {QStringLiteral("P_S"), CriptoPlus(QStringLiteral("HISTAA%1").arg(i))}});
    }
    void TearDown() override
    {
        // Restores only a value that SetUp actually saved.
        if (m_iteracoes > 0)
            Criptografa::SetIteracoesSenha(m_iteracoes);
        LoginServer::TearDown();
    }
    // Flattens the array answer of getControleSenha into strings; the EXPECT records a non-array
    // answer, which then gives an empty list.
    QStringList Verifica(const QString &op, const QString &senha)
    {
        const TServerResult r = L::getControleSenha(op, senha);
        EXPECT_TRUE(r.IsArray()) << r.ErrorText().toStdString();
        QStringList out;
        for (const TServerResult &i : r.Items())
            out << i.AsString();
        return out;
    }
    int m_iteracoes = 0;
};

// Each answer is the verdict, the picture's letters, digits and length, then the history depth,
// which is non-zero only on ERRO_REPETE.
TEST_P(LoginPasswords, PictureAndHistory)
{
    const QString op = QStringLiteral("000000000001");
    struct { const char *senha; QStringList esperado; } casos[] = {
        {"AB12", {"ERRO_TAMANHO", "2", "0", "6", "0"}},
        {"abcdef12", {"ERRO", "2", "0", "6", "0"}},
        {"NOVASENHA1", {"OK", "2", "0", "6", "0"}},
        {"HISTAA4", {"ERRO_REPETE", "2", "0", "6", "3"}},  // latest
        {"HISTAA2", {"ERRO_REPETE", "2", "0", "6", "3"}},  // third latest
        {"HISTAA1", {"OK", "2", "0", "6", "0"}},           // fourth latest: out of reach
    };
    // "AB12" is too short, "abcdef12" has no upper-case letters, and "HISTAA4" meets the picture
    // but is the latest password. "HISTAA1" is the fourth latest, beyond the depth of 3.
    for (const auto &c : casos)
        EXPECT_EQ(Verifica(op, QLatin1String(c.senha)), c.esperado) << c.senha;

    // A main group without the flag: no control at all.
    EXPECT_EQ(Verifica(QStringLiteral("000000000002"), QStringLiteral("x")),
              (QStringList{"OK", "0", "0", "0", "0"}));
    // The lower-case "s" of group 01 still reads as control on; operator 2's empty flag reads "N".
    EXPECT_EQ(L::getControleSenhaGrupoPrincipal(op).AsString(), "S");
    EXPECT_EQ(L::getControleSenhaGrupoPrincipal(QStringLiteral("000000000002")).AsString(), "N");

    // An empty picture: only the history is checked.
    Exec(QStringLiteral("UPDATE PARAMSENHA SET CDPICTSENHA = NULL"));
    // With a NULL picture the letters, digits and length read 0 and any text passes it.
    EXPECT_EQ(Verifica(op, QStringLiteral("x")), (QStringList{"OK", "0", "0", "0", "0"}));
    // The history is still checked without a picture and reports its depth, 3.
    EXPECT_EQ(Verifica(op, QStringLiteral("HISTAA3")), (QStringList{"ERRO_REPETE", "0", "0", "0", "3"}));

    // Control off: anything passes.
    Exec(QStringLiteral("UPDATE PARAMSENHA SET IDUTCTRLSEN = 'N'"));
    // With IDUTCTRLSEN 'N' even the latest password passes, and every number reads 0.
    EXPECT_EQ(Verifica(op, QStringLiteral("HISTAA4")), (QStringList{"OK", "0", "0", "0", "0"}));
}

TEST_P(LoginPasswords, ChangeLockAccessAndLog)
{
    const QString op = QStringLiteral("000000000001");
    // Both passwords are handed over already encrypted with CriptoPlus.
    const QString antiga = CriptoPlus(QStringLiteral("VELHAAA1"));
    const QString nova = CriptoPlus(QStringLiteral("NOVAAA22"));
    const QDateTime agora(QDate(2026, 12, 12), QTime(11, 0, 5));
    ASSERT_TRUE(L::setSenhaOperador(op, nova, antiga, agora, agora).IsEmpty());
    // The status goes from "B", as loaded, to "A".
    EXPECT_EQ(Count("OPERADOR", "CDOPERADOR = '000000000001' AND IDSTATUSENHA = 'A' AND IDATUOPERADOR = 'A'"), 1);
    // SenhaOK checks the plain text against the stored hash.
    EXPECT_TRUE(SenhaOK(QStringLiteral("NOVAAA22"), Texto("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = '000000000001'")));
    // The history grows from four rows to five with the replaced password.
    EXPECT_EQ(Count("CONTROLSENHA", "IDATUCTRLSENHA = 'I'"), 5);
    // The replaced password is now the latest in the history.
    EXPECT_EQ(Verifica(op, QStringLiteral("VELHAAA1")).value(0), "ERRO_REPETE");
    // The history comes back newest first: the first row carries the moment of this change.
    auto hist = abre(L::getControlSenha(op));
    ASSERT_EQ(hist->RecordCount(), 5);
    EXPECT_EQ(hist->FieldByName(QStringLiteral("DTALTSENHA")).AsDateTime(), agora);

    // Locking sets the status to "I".
    ASSERT_TRUE(L::setBloqueiaSenha(op).IsEmpty());
    EXPECT_EQ(Texto("SELECT IDSTATUSENHA FROM OPERADOR WHERE CDOPERADOR = '000000000001'"), "I");

    // The recorded access is read back as DTULTACESOPER through getValOperador.
    ASSERT_TRUE(L::setAlteraAcesso(op, agora).IsEmpty());
    auto cds = abre(L::getValOperador(op, QStringLiteral("0001")));
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DTULTACESOPER")).AsDateTime(), agora);

    // The access log row is written under system 'QDV'.
    ASSERT_TRUE(L::setLogAcesso(op).IsEmpty());
    EXPECT_EQ(Count("LOGACESSO", "CDOPERADOR = '000000000001' AND DSSISTEMA = 'QDV'"), 1);
}

// ------------------------------------------------------------ product selection

const char *const kProdutos = R"({
 "FILIAL": [{"CDFILIAL": "0001", "NMFILIAL": "Centro"}],
 "GRUPPROD": [{"CDGRUPPROD": "G1"}],
 "PARAVEND": [{"CDFILIAL": "0001", "CDPARAVEND": "0001"}],
 "PRODUTO": [
  {"CDPRODUTO": "A", "CDNVPRODUTO": "2", "CDARVPROD": "05", "NMPRODUTO": "a", "IDPRODATIVPR": "S", "IDTIPOPROD": "1"},
  {"CDPRODUTO": "B", "CDNVPRODUTO": "2", "CDARVPROD": "04", "NMPRODUTO": "b", "IDPRODATIVPR": "N", "IDTIPOPROD": "1"},
  {"CDPRODUTO": "C", "CDNVPRODUTO": "1", "CDARVPROD": "03", "NMPRODUTO": "c", "IDTIPOPROD": "1"},
  {"CDPRODUTO": "D", "CDNVPRODUTO": "2", "CDARVPROD": "02", "NMPRODUTO": "d", "IDTIPOPROD": "1"},
  {"CDPRODUTO": "E", "CDNVPRODUTO": "2", "CDARVPROD": "01", "NMPRODUTO": "e", "IDTIPOPROD": "1"},
  {"CDPRODUTO": "F", "CDNVPRODUTO": "2", "CDARVPROD": "00", "NMPRODUTO": "f", "IDTIPOPROD": "0"}],
 "PRSUBGRPROD": [
  {"CDGRUPPROD": "G1", "CDSUBGRPROD": "1", "CDPRODUTO": "A", "CDFILISUBGR": "P"},
  {"CDGRUPPROD": "G1", "CDSUBGRPROD": "1", "CDPRODUTO": "B", "CDFILISUBGR": "0001"},
  {"CDGRUPPROD": "G1", "CDSUBGRPROD": "2", "CDPRODUTO": "C", "CDFILISUBGR": "P"},
  {"CDGRUPPROD": "G1", "CDSUBGRPROD": "2", "CDPRODUTO": "E", "CDFILISUBGR": "0002"}],
 "PRODUTOSEG": [{"CDSEGMER": "SEG", "CDPRODUTO": "A"}, {"CDSEGMER": "SEG", "CDPRODUTO": "B"},
                {"CDSEGMER": "SEG", "CDPRODUTO": "D"}],
 "PRODMODFILI": [{"CDFILIAL": "0001", "CDPRODUTO": "A"}, {"CDFILIAL": "0001", "CDPRODUTO": "C"},
                 {"CDFILIAL": "0001", "CDPRODUTO": "F"}],
 "FAMSALDOPROD": [{"CDFILIAL": "0001", "CDPRODUTO": "A", "CDFAMILISALD": "001"}]
})";

// PARAVEND chooses the rule: model products, group, segment or none; FILIAL carries the segment.
// Product B is the only inactive one.
TEST_P(LoginServer, ProductSelectionRule)
{
    Carrega(kProdutos);
    struct Caso
    {
        const char *modelo, *grupo, *segmento;
        QStringList produtos;     // getProdutos, in its order
        QStringList combinados;   // getProdCombinado, sorted
    } casos[] = {
        {"S", "G1", "SEG", {"F", "A"}, {"A"}},                 // model, last level, by tree code
        {"N", "G1", "SEG", {"A"}, {"A"}},                      // group and segment, active
        {"N", "G1", "", {"A", "C"}, {"A", "C"}},               // group (general or this branch)
        {"N", "", "SEG", {"A", "D"}, {"A", "D"}},              // segment
        {"N", "", "", {"F", "E", "D", "B", "A"}, {"A", "B", "D", "E"}},  // last level, inactive too
        {"N", "XX", "", {"F", "E", "D", "B", "A"}, {"A", "B", "D", "E"}},  // unknown group counts as none
    };
    // Each case rewrites the PARAVEND and FILIAL rows already loaded, so the cases share one data
    // load.
    for (const Caso &c : casos) {
        Exec(QStringLiteral("UPDATE PARAVEND SET IDUTILMODPROD = :P_M, CDGRPRODPDV = :P_G"),
             {{QStringLiteral("P_M"), QLatin1String(c.modelo)}, {QStringLiteral("P_G"), QLatin1String(c.grupo)}});
        Exec(QStringLiteral("UPDATE FILIAL SET CDSEGMER = :P_S"), {{QStringLiteral("P_S"), QLatin1String(c.segmento)}});
        // Names the case in failure messages as model/group/segment.
        const QString nome = QStringLiteral("%1/%2/%3").arg(QLatin1String(c.modelo), QLatin1String(c.grupo), QLatin1String(c.segmento));
        auto prod = abre(L::getProdutos(QStringLiteral("0001")));
        EXPECT_EQ(coluna(*prod, "CDPRODUTO"), c.produtos) << nome.toStdString();
        auto comb = abre(L::getProdCombinado(QStringLiteral("0001")));
        QStringList combinados = coluna(*comb, "CDPRODUTO");
        combinados.sort();
        EXPECT_EQ(combinados, c.combinados) << nome.toStdString();
    }
    // The family of the product in the branch comes with it.
    auto prod = abre(L::getProdutos(QStringLiteral("0001")));
    ASSERT_TRUE(prod->Locate(QStringLiteral("CDPRODUTO"), QStringLiteral("A")));
    EXPECT_EQ(prod->FieldByName(QStringLiteral("CDFAMILISALD")).AsString(), "001");
}

// ------------------------------------------------------------ consumer cache

TEST_P(LoginServer, ConsumerCacheKeepsReplacedBadgesOnlyWithoutAnActiveOne)
{
    // Badge B1 has an active consumer, 1, and a replaced one, 2; badge B3 has only the replaced
    // consumer 3. Client 2's branch link has IDPERMVENDAZOV 'N', and its consumer 4 must be left
    // out.
    Carrega(R"({
 "FILIAL": [{"CDFILIAL": "0001", "NMFILIAL": "Centro"}],
 "CLIENTE": [{"CDCLIENTE": "1", "NMFANTCLIE": "Cli", "IDCLIENPRIN": "S"},
             {"CDCLIENTE": "2", "NMFANTCLIE": "Outro"}],
 "CLIENFILIAL": [{"CDCLIENTE": "1", "CDFILIAL": "0001", "IDPERMVENDAZOV": "S"},
                 {"CDCLIENTE": "2", "CDFILIAL": "0001", "IDPERMVENDAZOV": "N"}],
 "CONSUMIDOR": [
  {"CDCLIENTE": "1", "CDCONSUMIDOR": "1", "CDIDCONSUMID": "B1", "IDSITCONSUMI": "1"},
  {"CDCLIENTE": "1", "CDCONSUMIDOR": "2", "CDIDCONSUMID": "B1", "IDSITCONSUMI": "2"},
  {"CDCLIENTE": "1", "CDCONSUMIDOR": "3", "CDIDCONSUMID": "B3", "IDSITCONSUMI": "2"},
  {"CDCLIENTE": "2", "CDCONSUMIDOR": "4", "CDIDCONSUMID": "B4", "IDSITCONSUMI": "1"}]
})");
    // The folder is removed with its contents when dir goes out of scope.
    QTemporaryDir dir;
    // The folder is passed with a trailing slash; the cache is read from below it, at
    // Dados/Cadastros/Cad_Consumidor.
    const QString pasta = dir.path() + QLatin1Char('/');
    ASSERT_TRUE(L::setConsumidor(QStringLiteral("0001"), pasta).IsEmpty());
    TClientDataSet cache;
    cache.LoadFromFile(pasta + QStringLiteral("Dados/Cadastros/Cad_Consumidor"));
    QStringList codigos = coluna(cache, "CDCONSUMIDOR");
    codigos.sort();
    // Consumer 2 is dropped because its badge has the active consumer 1; consumer 3 stays because
    // its badge has none.
    EXPECT_EQ(codigos, (QStringList{"1", "3"}));
    ASSERT_TRUE(cache.Locate(QStringLiteral("CDCONSUMIDOR"), QStringLiteral("3")));
    // Each cached consumer carries its client's and its branch's names.
    EXPECT_EQ(cache.FieldByName(QStringLiteral("NMFANTCLIE")).AsString(), "Cli");
    EXPECT_EQ(cache.FieldByName(QStringLiteral("NMFILIAL")).AsString(), "Centro");

    // A folder that can't be made is reported with its path.
    QFile bloqueio(dir.path() + QStringLiteral("/arquivo"));
    // A plain file takes the place of the folder, so making the folders below it must fail.
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const TServerResult r = L::setConsumidor(QStringLiteral("0001"), dir.path() + QStringLiteral("/arquivo/"));
    ASSERT_TRUE(r.IsError());
    // The error text names the folder that couldn't be made.
    EXPECT_TRUE(r.ErrorText().contains(QStringLiteral("Cannot create "))) << r.ErrorText().toStdString();
}

// Both fixtures run once per engine listed in DbEngines, each run named by DbEngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, LoginServer, DbEngines, DbEngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, LoginPasswords, DbEngines, DbEngineParamName);

// ------------------------------------------------------------ every loader on the demo store

class LoginLoaders : public DbFixture
{
protected:
    // Loaders need realistic rows, so this fixture asks DbFixture for the demo store instead of an
    // empty schema.
    bool WithDemoStore() const override { return true; }
};

TEST_P(LoginLoaders, EveryLoaderAnswersOnTheDemoStore)
{
    // Branch, till, configuration and store codes that the demo store's rows use.
    const QString f = QStringLiteral("0001"), cx = QStringLiteral("001"), conf = QStringLiteral("00001"),
                  loja = QStringLiteral("0000000001");
    // Every loader is called up front and paired with its name, so a failure message says which
    // one broke.
    const std::pair<const char *, TServerResult> leituras[] = {
        {"getValidaTipoRece", L::getValidaTipoRece("4")},
        {"getParLocal", L::getParLocal(f, cx)},
        {"getEmpresa", L::getEmpresa(f)},
        {"getCliente", L::getCliente(f)},
        {"getParamGeral", L::getParamGeral()},
        {"getParamSenha", L::getParamSenha()},
        {"getProdServtCon", L::getProdServtCon(f, cx)},
        {"getProdServ", L::getProdServ(f, cx)},
        {"getComandaZov", L::getComandaZov(f, loja)},
        {"getGarcom", L::getGarcom("T")},
        {"getOperador", L::getOperador()},
        {"getFiliOper", L::getFiliOper(f)},
        {"getConfigProd", L::getConfigProd(f, conf)},
        {"getConfigGrupo", L::getConfigGrupo(f, conf)},
        {"getRetPagGrupos", L::getRetPagGrupos(f, conf)},
        {"getRetPagProdutos", L::getRetPagProdutos(f, conf)},
        {"getProdutos", L::getProdutos(f)},
        {"getProdLoja", L::getProdLoja(f)},
        {"getAliqSistema", L::getAliqSistema(f)},
        {"getProdCombinado", L::getProdCombinado(f)},
        {"getMenuCombinado", L::getMenuCombinado(f, conf)},
        {"getFamiliaSaldo", L::getFamiliaSaldo(f)},
        {"getParaVend", L::getParaVend(f)},
        {"getConfTipoRece", L::getConfTipoRece(f, conf)},
        {"getFundoTela", L::getFundoTela(f, conf)},
        {"getValFilial", L::getValFilial(f)},
        {"getEndFilial", L::getEndFilial(f)},
        {"getvalLoja", L::getvalLoja(loja, f)},
        {"getValCaixa", L::getValCaixa(f, loja, cx)},
        {"getCxString", L::getCxString(f, cx)},
        {"getValidaAbertura", L::getValidaAbertura(f, cx)},
        {"getDatRedzNCad", L::getDatRedzNCad(f, cx)},
        {"getControlSenha", L::getControlSenha("000000000001")},
    };
    // Every loader must answer with a packet, even if it finds no rows.
    for (const auto &[nome, r] : leituras)
        EXPECT_TRUE(r.IsPacket()) << nome << ": " << r.ErrorText().toStdString();

    // A few that must find the store's rows.
    for (const char *nome : {"getParLocal", "getEmpresa", "getCliente", "getGarcom", "getOperador",
                             "getProdutos", "getAliqSistema", "getConfigGrupo", "getConfTipoRece",
                             "getFamiliaSaldo", "getValFilial", "getEndFilial", "getvalLoja",
                             "getValCaixa", "getCxString", "getConfigProd", "getProdServ",
                             "getProdServtCon", "getProdLoja"}) {
        // Finds the named result in leituras by comparing names.
        for (const auto &[n, r] : leituras)
            if (QLatin1String(n) == QLatin1String(nome)) {
                EXPECT_FALSE(abre(r)->IsEmpty()) << nome;
            }
    }
    // A waiter code returns that one waiter, and "T" returns every VENDEDOR row.
    EXPECT_EQ(abre(L::getGarcom("0001"))->RecordCount(), 1);
    EXPECT_EQ(abre(L::getGarcom("T"))->RecordCount(), Count(QStringLiteral("VENDEDOR")));
    QTemporaryDir dir;
    // The consumer cache must also be written from the demo store's rows.
    EXPECT_TRUE(L::setConsumidor(f, dir.path() + QLatin1Char('/')).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, LoginLoaders, DbEngines, DbEngineParamName);

}  // namespace
