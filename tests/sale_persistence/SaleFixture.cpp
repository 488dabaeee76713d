/*
 * Builds the packets, store data and call arguments that the sale-writer tests share. Item and
 * Pagamento start from default field values, and junta lets each test replace or add fields.
 * PacoteVenda, PacoteMovCaixa and PacoteCancelados turn lists of such rows into dataset bytes
 * through pacote. SaleDbTest::SetUp seeds the branch, shift, tax, products and tables once the
 * base fixture has its database. Before that, when the two balance procedures are not known, it
 * registers versions that record their calls in ChamadasProcedimentos. Conclui fills the opening
 * time when it is unset and hands every packet and closing field, in order, to
 * setConcluiFechamento.
 */
#include "tests/sale_persistence/SaleFixture.h"

#include "common/Srv_Zov00000.h"
#include "platform/ClientDataSet.h"
#include "platform/Database.h"

#include <cmath>

using SalePackets::TValores;

namespace {

// Field names match without regard to case. Every matching base field takes the extra value, and
// an unmatched extra field is appended, so an extra cdloja replaces CDLOJA instead of adding a
// second one.
TValores junta(TValores base, const TValores &extra)
{
    for (const auto &e : extra) {
        bool trocou = false;
        for (auto &b : base)
            if (b.first.compare(e.first, Qt::CaseInsensitive) == 0) {
                b.second = e.second;
                trocou = true;
            }
        if (!trocou)
            base << e;
    }
    return base;
}

// cria defines the dataset's fields. The rows are added in list order and the serialized dataset
// is returned.
QByteArray pacote(void (*cria)(TClientDataSet &), const QList<TValores> &linhas)
{
    TClientDataSet cds;
    cria(cds);
    for (const TValores &l : linhas)
        SalePackets::AddRow(cds, l);
    return cds.Data();
}

// The balance procedures come with the main server module; until it is in
// the package the writer's calls reach these stand-ins, which change nothing.
bool g_substitutos = false;

void procedimentosSubstitutos()
{
    // The static initializer runs once per process, so the procedures are registered at most once
    // even though every SetUp calls this. A procedure that already exists is left as it is.
    static const bool feito = [] {
        bool algum = false;
        for (const char *nome : {"ATUALIZA_SALDO_CONS", "ATUALIZA_SALDO_CONS_FKB"}) {
            const QString n = QString::fromLatin1(nome);
            if (StoredProcExists(n))
                continue;
            algum = true;
            RegisterStoredProc(n, [n](TADOConnection &, TParameters &p) {
                // Each call appends "NAME consumer family", trimmed only at the ends.
                ChamadasProcedimentos() << QStringLiteral("%1 %2 %3").arg(
                    n, p.Value(QStringLiteral("P_CDCONSUMIDOR")).toString(),
                    p.Value(QStringLiteral("P_CDFAMILISALD")).toString()).trimmed();
            });
        }
        return algum;
    }();
    // True only when this process registered at least one of the two procedures.
    g_substitutos = feito;
}

}  // namespace

TValores Item(const QString &produto, double qt, double preco, const TValores &extra)
{
    return junta({{"CDFILIAL", "0001"},
                  {"CDPRODUTO", produto},
                  {"QTPRODCOMVEN", qt},
                  {"VRPRECCOMVEN", preco},
                  {"VRDESCCOMVEN", 0.0},
                  {"VRUNITVENDCL", 0.0},
                  {"CDVENDEDOR", "0007"},
                  {"CDOPERADOR", "000000000001"},
                  {"CDLOJA", "0001"},
                  {"CDLOJAIT", "0001"},
                  {"VRALIQIMPR", 18.0},
                  {"CDORDALIQIMPR", "01"}},
                 extra);
}

TValores Pagamento(const QString &classe, const QString &tipoMov, double valor, const TValores &extra)
{
    return junta({{"IDTIPORECE", classe},
                  {"IDTIPOMOVIVE", tipoMov},
                  {"VRMOVIVEND", valor},
                  {"CDTIPORECE", "001"},
                  {"DSMOVIVEND", "Pagamento"},
                  {"DTHRINCMOV", QDateTime(QDate(2026, 3, 10), QTime(12, 30, 0))},
                  {"DTMOVIMCAIXA", QDate(2026, 3, 10)},
                  {"NRORDTROCO", "001"}},
                 extra);
}

QByteArray PacoteVenda(const QList<TValores> &linhas) { return pacote(SalePackets::CriaVenda, linhas); }
QByteArray PacoteMovCaixa(const QList<TValores> &linhas) { return pacote(SalePackets::CriaMovCaixa, linhas); }
QByteArray PacoteCancelados(const QList<TValores> &linhas)
{
    return pacote(SalePackets::CriaVendaCancelada, linhas);
}

bool ProcedimentosSubstitutos() { return g_substitutos; }

QStringList &ChamadasProcedimentos()
{
    // A single list shared by every test in the process, so a test that checks it clears it first.
    static QStringList chamadas;
    return chamadas;
}

// Rounds to the nearest cent, so 7.4999999 from the engine gives 750, not 749.
qint64 Centavos(const QVariant &v) { return std::llround(v.toDouble() * 100.0); }

QDateTime SaleDbTest::Abertura() { return QDateTime(QDate(2026, 3, 10), QTime(8, 0, 0)); }

void SaleDbTest::SetUp()
{
    DbFixture::SetUp();
    // A skipped engine gets no seed rows.
    if (IsSkipped())
        return;
    procedimentosSubstitutos();
    // The default client CLIPADRAO and cost centre CC01 are what sales without their own client
    // are checked against.
    Exec("INSERT INTO PARAVEND (CDFILIAL, CDPARAVEND, CDCLIENTE, CDCCUSCLIE, CDGRPRODPDV) "
         "VALUES ('0001', '0001', 'CLIPADRAO', 'CC01', 'G1')");
    Exec("INSERT INTO TURCAIXA (CDFILIAL, CDCAIXA, DTABERCAIX, CDOPERABER) "
         "VALUES ('0001', '001', :P_DT, '000000000001')",
         {{"P_DT", Abertura()}});
    Exec("INSERT INTO IMPOSTO (CDIMPOSTO, NMIMPOSTO, CDINTIMPOSTO, IDTRATIMPO) "
         "VALUES ('01', 'ICMS', 'ICMS18', 'N')");
    // P1 to P4 each get an 18% rate under tax '01'.
    for (const char *p : {"P1", "P2", "P3", "P4"})
        Exec("INSERT INTO ALIQIMPFIS (CDFILIAL, CDPRODUTO, CDIMPOSTO, VRPEALIMPFIS, IDTPIMPOSFIS) "
             "VALUES ('0001', :P_PROD, '01', 18, 'T')",
             {{"P_PROD", QString::fromLatin1(p)}});
    Exec("INSERT INTO PRSUBGRPROD (CDGRUPPROD, CDSUBGRPROD, CDPRODUTO, CDFILISUBGR) "
         "VALUES ('G1', 'SG1', 'P1', 'P')");
    // Tables start with IDSTMESAAUX 'O'. The tests look for 'D' after a sale frees a table.
    for (const char *m : {"0005", "0006", "0007", "0008", "0009"})
        Exec("INSERT INTO MESA (CDFILIAL, CDLOJA, NRMESA, IDSTMESA, IDSTMESAAUX) "
             "VALUES ('0001', '0001', :P_MESA, 'A', 'O')",
             {{"P_MESA", QString::fromLatin1(m)}});
}

TServerResult SaleDbTest::Conclui(const TPacotes &p, TFechamento f)
{
    // An invalid time means the caller left it unset. The fixture's shift opening is used instead,
    // so the sale finds the seeded TURCAIXA row.
    if (!f.abertura.isValid())
        f.abertura = Abertura();
    return setConcluiFechamento(p.venda, p.movCaixa, p.cancelados, p.familias, p.emprestimos,
                                p.componentes, f.caixa, f.abertura, f.empresa, f.cupom,
                                f.contCupom, f.filial, f.comanda, f.dsComanda, f.loja, f.mesa,
                                f.vendaRest, f.sistema, f.vendaExt, f.pais, f.gnf, f.serie,
                                f.modelo);
}
