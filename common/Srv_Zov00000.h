// The general server module: the shared till operations on the store
// database. This unit holds the end of a sale (one transaction for the whole
// sale), the cancellation of sales and receipts, and the release of tables
// and tabs; consumer balances, till numbering, the reason look-ups and the
// local refresh join it as they are built.
//
// Every exported function below follows the call pattern: a fresh module
// borrows the live connection of rdmPrincipal for the call.
#pragma once

#include "platform/ServerModule.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TClientDataSet;

class TrdmFuncoesGeral : public TServerModule
{
public:
    TrdmFuncoesGeral();
    ~TrdmFuncoesGeral() override;

    // --- sale persistence ---------------------------------------------------
    // Writes the sale, frees its table and clears its table or tab, and
    // commits; on any failure rolls everything back. Result: the 10-character
    // sale number; empty when the item packet has no rows (the table release
    // and clean-up still run); the error text otherwise.
    TServerResult setConcluiFechamento(
        const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa,
        const QByteArray &cdsVendaCancelada, const QByteArray &cdsFamiliaSaldo,
        const QByteArray &cdsEmprestimoFam, const QByteArray &cdsItPromoComb,
        const QString &caixa, const QDateTime &aberturaCaixa, const QString &empresa,
        const QString &nrCupom, const QString &contCupom, const QString &filial,
        const QString &comanda, const QString &dsComanda, const QString &loja,
        const QString &mesa, const QString &vendaRest, const QString &sistema,
        const QString &vendaExt, const QString &pais, const QString &contadorGnf,
        const QString &serieEcf, int idTipoImpFis);

    // The sale writer alone: begins the transaction and never ends it (the
    // caller commits or rolls back on the shared connection).
    TServerResult setGeraVendas(
        const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa,
        const QByteArray &cdsVendaCancelada, const QByteArray &cdsFamiliaSaldo,
        const QByteArray &cdsEmprestimoFam, const QByteArray &cdsItPromoComb,
        const QString &caixa, const QDateTime &aberturaCaixa, const QString &empresa,
        const QString &nrCupom, const QString &contCupom, const QString &mesa,
        const QString &comanda, const QString &dsComanda, const QString &vendaExt,
        const QString &sistema, const QString &pais, const QString &contadorGnf,
        const QString &serieEcf, int idTipoImpFis);

    // --- release of tables and tabs -----------------------------------------
    // Sets the state of the table and of every table joined with it.
    TServerResult setStatusMesa(const QString &filial, const QString &loja, const QString &mesa,
                                const QString &status);
    // Deletes the tabs (one number or a "_"-separated list), their items and
    // components, the open account and the table grouping. transacao "S":
    // in a transaction of its own; otherwise inside the caller's.
    TServerResult setLimpaMesaComanda(const QString &filial, const QString &comanda,
                                      const QString &loja, const QString &vendaRest,
                                      const QString &mesa, const QString &sistema,
                                      const QString &transacao);

    // --- cancellations ------------------------------------------------------
    // A sale whose receipt the screens cancelled: the cancelled sale with its
    // sold and cancelled lines. Result: sale number, empty when both packets
    // are empty, or the error text.
    TServerResult setCancelaVendas(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                                   const QString &caixa, const QDateTime &aberturaCaixa,
                                   const QString &empresa, const QString &nrCupom,
                                   const QString &contCupom, const QString &mesa,
                                   const QString &vendaExt);
    // An interrupted sale found at login (recovery files), with tax lines and
    // the spread of the sale discount and service charge.
    TServerResult setCancelaCupom(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                                  const QString &caixa, const QDateTime &aberturaCaixa,
                                  const QString &empresa, const QString &nrCupom,
                                  const QString &contCupom, const QString &mesa);

    // --- consumer balances ----------------------------------------------------
    // Re-evolves the consumer's statement in every balance family of the
    // branch from the date on. Errors pass to the caller.
    void EvoluiSaldo(const QString &cliente, const QString &consumidor, const QString &filial,
                     const QDateTime &dataInicio);

    // --- shared routines ------------------------------------------------------
    // A money value cut to two decimals (exact; see SaleMoney.h).
    static double Trunc2(double value);
    // The whole tab numbers of a tab list ("_7_9_", "0000000007", "7_9").
    static QStringList SeparaComandas(const QString &lista);

private:
    struct TVenda;
    QString ErroVenda(const std::exception &e) const;
};

// Exported functions of the unit.
TServerResult setConcluiFechamento(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &filial,
    const QString &comanda, const QString &dsComanda, const QString &loja, const QString &mesa,
    const QString &vendaRest, const QString &sistema, const QString &vendaExt, const QString &pais,
    const QString &contadorGnf, const QString &serieEcf, int idTipoImpFis);
TServerResult setGeraVendas(
    const QByteArray &cdsVenda, const QByteArray &cdsMovCaixa, const QByteArray &cdsVendaCancelada,
    const QByteArray &cdsFamiliaSaldo, const QByteArray &cdsEmprestimoFam,
    const QByteArray &cdsItPromoComb, const QString &caixa, const QDateTime &aberturaCaixa,
    const QString &empresa, const QString &nrCupom, const QString &contCupom, const QString &mesa,
    const QString &comanda, const QString &dsComanda, const QString &vendaExt,
    const QString &sistema, const QString &pais, const QString &contadorGnf,
    const QString &serieEcf, int idTipoImpFis);
TServerResult setStatusMesa(const QString &filial, const QString &loja, const QString &mesa,
                            const QString &status);
TServerResult setLimpaMesaComanda(const QString &filial, const QString &comanda,
                                  const QString &loja, const QString &vendaRest,
                                  const QString &mesa, const QString &sistema,
                                  const QString &transacao);
TServerResult setCancelaVendas(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                               const QString &caixa, const QDateTime &aberturaCaixa,
                               const QString &empresa, const QString &nrCupom,
                               const QString &contCupom, const QString &mesa,
                               const QString &vendaExt);
TServerResult setCancelaCupom(const QByteArray &cdsVenda, const QByteArray &cdsVendaCancelada,
                              const QString &caixa, const QDateTime &aberturaCaixa,
                              const QString &empresa, const QString &nrCupom,
                              const QString &contCupom, const QString &mesa);
// Errors pass to the caller.
void EvoluiSaldo(const QString &cliente, const QString &consumidor, const QString &filial,
                 const QDateTime &dataInicio);
