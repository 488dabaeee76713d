// A small store for the sale-writer tests: branch "0001" with its sale
// parameters, an open shift of till "001", products P1..P4 taxed at 18%
// (P1 in group G1/SG1), tables 0005..0009 of store "0001"; and builders for
// the six packets and the 23 arguments of the sale end.
#pragma once

#include "common/SalePackets.h"
#include "platform/ServerResult.h"
#include "tests/db/DbFixture.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TPacotes
{
    QByteArray venda, movCaixa, cancelados, familias, emprestimos, componentes;
};

struct TFechamento
{
    QString caixa = QStringLiteral("001");
    QDateTime abertura;
    QString empresa = QStringLiteral("01");
    QString cupom = QStringLiteral("000123");
    QString contCupom = QStringLiteral("0001");
    QString filial = QStringLiteral("0001");
    QString comanda;
    QString dsComanda;
    QString loja = QStringLiteral("0001");
    QString mesa;
    QString vendaRest;
    QString sistema = QStringLiteral("POS");
    QString vendaExt;
    QString pais = QStringLiteral("00");
    QString gnf = QStringLiteral("000010");
    QString serie = QStringLiteral("BE0101");
    int modelo = 1;
};

// One sold line: product, quantity and price; `extra` sets any other field.
SalePackets::TValores Item(const QString &produto, double qt, double preco,
                           const SalePackets::TValores &extra = {});
// One payment: class (IDTIPORECE), movement kind, amount; `extra` as above.
SalePackets::TValores Pagamento(const QString &classe, const QString &tipoMov, double valor,
                                const SalePackets::TValores &extra = {});

QByteArray PacoteVenda(const QList<SalePackets::TValores> &linhas);
QByteArray PacoteMovCaixa(const QList<SalePackets::TValores> &linhas);
QByteArray PacoteCancelados(const QList<SalePackets::TValores> &linhas);

// Whole cents of a money column as the engine gives it back.
qint64 Centavos(const QVariant &v);

// While the balance procedures are not in the package, stand-ins record each
// call here ("NAME consumer family"); false when the real ones are in place.
bool ProcedimentosSubstitutos();
QStringList &ChamadasProcedimentos();

class SaleDbTest : public DbFixture
{
public:
    static QDateTime Abertura();
    TServerResult Conclui(const TPacotes &p, TFechamento f = {});
    QVariant Valor(const QString &sql, const TParams &params = {}) { return Scalar(sql, params); }
    int Linhas(const QString &table, const QString &where = {}, const TParams &params = {})
    {
        return Count(table, where, params);
    }
    int Executa(const TSqlText &sql, const TParams &params = {}) { return Exec(sql, params); }

protected:
    void SetUp() override;
};
