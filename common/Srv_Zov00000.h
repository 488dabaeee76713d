// The general server module: the shared till operations on the store
// database. This unit holds the end of a sale (one transaction for the whole
// sale), the cancellation of sales and receipts, the release of tables and
// tabs, consumer balances and credit purchases, the till's named counters and
// small till queries, and the reason look-ups; and, for a "LOCAL" till, the
// refresh of its master tables from their staging tables (TrdmAtualizaCache).
//
// Every exported function below follows the call pattern: a fresh module
// borrows the live connection of rdmPrincipal for the call.
#pragma once

#include "platform/ServerModule.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TADOQuery;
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

    // Checks each family's share of a consumer sale (packet CDFAMILISALD,
    // VRSALDCONFAM) against its daily limit and balance, borrowing what a
    // family lacks from a family of higher priority. Result: the loans packet
    // (cdsEmprestimoFam layout; no rows when nothing was borrowed). A refusal
    // raises Exception with a text starting "ERRO_1".."ERRO_5"; database
    // errors raise as well. Nothing is written.
    TServerResult setValidaSaldoCons(const QString &filial, const QString &caixa,
                                     const QString &cliente, const QString &consumidor,
                                     const QByteArray &gastos, const QDateTime &aberturaCaixa);

    // A credit purchase: per payment row a cash movement, a statement credit
    // in the family and, with a receipt number, the printer's non-fiscal
    // document; the balances are evolved in the same transaction. Empty on
    // success (and for a packet without rows), the error text otherwise
    // (nothing stored).
    TServerResult setGravaCompCred(const QByteArray &cdsMovCaixa, const QString &filial,
                                   const QString &caixa, const QString &cliente,
                                   const QString &consumidor, const QString &familia,
                                   const QString &nrDeposito, const QString &coo,
                                   const QString &gnf, const QString &serieEcf,
                                   const QDateTime &aberturaCaixa, const QDateTime &dataMovFiscal);

    // The credit purchase paid with a card transaction (host NSU, compared as
    // a number) at the till: its movement, statement row, family, client and
    // consumer names.
    TServerResult GetCancCompCred(const QString &nsu, const QString &filial, const QString &caixa);

    // Recomputes the consumer's debit-account balances from the date on.
    // Errors pass to the caller.
    TServerResult setAtualizaDebCons(const QString &filial, const QString &cliente,
                                     const QString &consumidor, const QString &operador,
                                     const QDateTime &data);

    // Today's quantity of a product, and today's spending, of the consumer in
    // one meal service (open sales only). A number (0 when none).
    TServerResult getProdVenDiaServ(const QString &filial, const QString &cliente,
                                    const QString &consumidor, const QString &produto,
                                    const QString &servico);
    TServerResult getGtDiaServ(const QString &filial, const QString &cliente,
                               const QString &consumidor, const QString &servico);

    // --- till numbering -------------------------------------------------------
    // Records the day's first receipt number of the till once; later calls
    // for the same day leave it as it is.
    TServerResult setGravaCupomInicial(const QString &filial, const QString &caixa,
                                       const QString &cupom, const QDateTime &dia);
    // Next sale number of a sale without a fiscal receipt: kind "C" consumer
    // sale, any other a cash sale (the day's first cash sale is recorded).
    TServerResult setNrVendaNFisc(const QString &filial, const QString &caixa, const QString &tipo);
    // The two number sources; errors pass to the caller.
    TServerResult getPrxVendaVista(const QString &filial, const QString &caixa);
    TServerResult getPrxVendaConsumidor(const QString &filial, const QString &caixa);
    // Next receipt number of the till's authorised range [primeiro, ultimo]
    // for the prefix, or "CUPINV" when the range is used up. Errors pass to
    // the caller.
    TServerResult getPrxVendaColombia(const QString &filial, const QString &caixa,
                                      const QString &prefixo, const QString &primeiro,
                                      const QString &ultimo);

    // --- till queries ---------------------------------------------------------
    TServerResult getCaixaAberto(const QString &filial, const QString &caixa);
    // The till's open shifts other than the one opened at `abertura`.
    TServerResult getCaixaAberMsde(const QString &filial, const QString &caixa,
                                   const QDateTime &abertura);
    TServerResult getCxLoja(const QString &filial, const QString &caixa);  // "" when unknown
    TServerResult getMesas(const QString &filial, const QString &loja);   // tables not free
    // Sum of the tab surcharges of the listed tables ("_"- or ","-separated
    // numbers), or of every table when `todas` is "T". One row, VRACRCOMANDA.
    TServerResult getAcres(const QString &filial, const QString &loja, const QString &mesas,
                           const QString &todas);
    // Inserts a consumer (flag "1") or updates its taxpayer number. true.
    TServerResult setGravaConsumidor(const QString &cliente, const QString &nome,
                                     const QString &consumidor, const QString &cdIdentificacao,
                                     const QString &centroCusto, const QString &tipoConsumidor,
                                     const QString &rg, const QString &cpf, const QString &telefone,
                                     const QString &telefone2, const QString &modoProcessamento,
                                     const QString &novo);

    // --- reasons --------------------------------------------------------------
    // Reasons of the store's cancellation group allowed for the product, or
    // the group's reasons linked to any product when the product has none.
    TServerResult getOcorCanc(const QString &filial, const QString &loja, const QString &produto,
                              const QString &naoUsado = {});
    // Reasons of the store's order group allowed for the product.
    TServerResult getOcorPed(const QString &filial, const QString &loja, const QString &produto,
                             const QString &naoUsado = {});
    // Every reason linked to the product.
    TServerResult getOcorProduto(const QString &produto, const QString &naoUsado = {});

    // --- shared routines ------------------------------------------------------
    // A money value cut to two decimals (exact; see SaleMoney.h).
    static double Trunc2(double value);
    // The whole tab numbers of a tab list ("_7_9_", "0000000007", "7_9").
    static QStringList SeparaComandas(const QString &lista);
    // The part of the text after the first occurrence of the tag (any case)
    // up to the next separator (one character) or the end; empty when the
    // tag does not occur.
    static QString SeparaString(const QString &texto, const QString &tag, const QString &separador);
    // Does nothing; kept for the callers of the old connection set-up.
    void AtuStringConexao(const QString &) {}

private:
    struct TVenda;
    struct TSaldos;
    // Records a loan of `valor` to `familia` from the nearest family of
    // higher priority that can lend it; false when none can.
    bool GeraEmprestimoFamilia(TSaldos &s, const QString &cliente, double valor,
                               const QString &familia, const QString &consumidor);
    QString ErroVenda(const std::exception &e) const;
    // Rolls the transaction back and gives the failure (null: an unknown one).
    TServerResult DesfazVenda(const std::exception *e);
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
TServerResult setValidaSaldoCons(const QString &filial, const QString &caixa, const QString &cliente,
                                 const QString &consumidor, const QByteArray &gastos,
                                 const QDateTime &aberturaCaixa);  // refusals raise
TServerResult setGravaCompCred(const QByteArray &cdsMovCaixa, const QString &filial,
                               const QString &caixa, const QString &cliente,
                               const QString &consumidor, const QString &familia,
                               const QString &nrDeposito, const QString &coo, const QString &gnf,
                               const QString &serieEcf, const QDateTime &aberturaCaixa,
                               const QDateTime &dataMovFiscal);
TServerResult GetCancCompCred(const QString &nsu, const QString &filial, const QString &caixa);
TServerResult setAtualizaDebCons(const QString &filial, const QString &cliente,
                                 const QString &consumidor, const QString &operador,
                                 const QDateTime &data);  // errors pass to the caller
TServerResult getProdVenDiaServ(const QString &filial, const QString &cliente,
                                const QString &consumidor, const QString &produto,
                                const QString &servico);
TServerResult getGtDiaServ(const QString &filial, const QString &cliente, const QString &consumidor,
                           const QString &servico);
TServerResult setGravaCupomInicial(const QString &filial, const QString &caixa, const QString &cupom,
                                   const QDateTime &dia);
TServerResult setNrVendaNFisc(const QString &filial, const QString &caixa, const QString &tipo);
TServerResult getPrxVendaColombia(const QString &filial, const QString &caixa,
                                  const QString &prefixo, const QString &primeiro,
                                  const QString &ultimo);  // errors pass to the caller
TServerResult getCaixaAberto(const QString &filial, const QString &caixa);
TServerResult getCaixaAberMsde(const QString &filial, const QString &caixa, const QDateTime &abertura);
TServerResult getCxLoja(const QString &filial, const QString &caixa);
TServerResult getMesas(const QString &filial, const QString &loja);
TServerResult getAcres(const QString &filial, const QString &loja, const QString &mesas,
                       const QString &todas);
TServerResult setGravaConsumidor(const QString &cliente, const QString &nome,
                                 const QString &consumidor, const QString &cdIdentificacao,
                                 const QString &centroCusto, const QString &tipoConsumidor,
                                 const QString &rg, const QString &cpf, const QString &telefone,
                                 const QString &telefone2, const QString &modoProcessamento,
                                 const QString &novo);
TServerResult getOcorCanc(const QString &filial, const QString &loja, const QString &produto,
                          const QString &naoUsado = {});
TServerResult getOcorPed(const QString &filial, const QString &loja, const QString &produto,
                         const QString &naoUsado = {});
TServerResult getOcorProduto(const QString &produto, const QString &naoUsado = {});

// ---------------------------------------------------------------------------
// Local refresh: a "LOCAL" till's master tables from their staging tables, and
// the replay of rows deleted at the store. The exported functions follow the
// call pattern (a fresh module borrows rdmPrincipal's live connection).
//
// Only the fixed list of tables (Dbgeralzov's TabelasCache) ever reaches a
// statement; a staging table without rows leaves its target as it is; the
// whole refresh is one transaction.

// Unit state: boAtualiza is set when a staging table with rows was moved or a
// listed row deleted (reset only by AtualizaDB); stDadosChave holds the key
// values, joined without separators, of the last deletion entry examined.
extern bool boAtualiza;
extern QString stDadosChave;

class TrdmAtualizaCache : public TServerModule
{
public:
    TrdmAtualizaCache();

    // Moves every staging table that holds rows into its target, in the fixed
    // order, in one transaction. Result: true when anything was moved, false
    // when every staging table was empty; the error text on failure (and
    // everything, staging tables included, is as it was before the call).
    TServerResult AtualizaDB(const QString &unused);

    // One table of the list; raises for a pair that isn't in it.
    void TransfereDados(const QString &temporaria, const QString &principal,
                        const QString &expressaoChave, const QString &chaves);
    void InsereTabela(const QString &temporaria, const QString &principal);
    void InsereTabelaMesa(const QString &temporaria);

    // Deletes from a listed table the rows that DELETECACHE names for it,
    // matching the key fields one by one (dates by day). Raises on failure.
    void DeletaCache(const QString &tabela);
    TServerResult DeletaCacheTodas();  // every table of the list, one transaction

    // Whether the row with the given key is in the table. Mode "A": the key
    // values are read from `origem`'s current row, columns named after the
    // key fields plus the staging suffix; any other mode: from `dsKeyCache`
    // ("FIELD=value;" pairs), which also sets stDadosChave. A table outside
    // the list gives false.
    bool ExisteRegistro(const QString &modo, const TADOQuery *origem, const QString &dsKeyCache,
                        const QString &tabela);
};

// TrdmFuncoesGeral::SeparaString into an output argument; an empty tag gives
// an empty value.
void SeparaString(const QString &texto, const QString &tag, QString &valor, const QString &separador);

// Exported functions.
TServerResult AtualizaDB(const QString &unused = {});
TServerResult DeletaCache();
