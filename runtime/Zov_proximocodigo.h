// The numbering service. Create one instance per use and free it after.
// Every answer is a number never given before by that counter, also when
// several tills (processes) draw at the same moment. A number is drawn on a
// connection of its own, outside the caller's transaction, so a rollback never
// gives it back (gaps are normal). A number that can't be drawn raises
// EADOError.
//
// Counters live in NOVOCODIGO (CDCONTADOR, NRSEQUENCIAL): on PostgreSQL in
// the store database; on SQLite in a companion file beside the database
// ("<file>.seq"), since a second connection can't write the main file while
// the till's own transaction holds it. Read or set a counter through
// ContadorAtual / DefineContador, never directly.
#pragma once

#include <QDateTime>
#include <QString>

class TdtmZovProxCodigo
{
public:
    TdtmZovProxCodigo() = default;

    // Sale number (VENDA.NRSEQVENDA), first of count; 10 characters.
    QString PrxPedidoVenda(const QString &filial, const QString &caixa, int qtde = 1,
                           const QString &tag = {});
    // Cash-movement number of the shift, first of count; 10 characters.
    QString PrxMovCaixa(const QString &filial, const QString &caixa, const QDateTime &abertura,
                        int qtde = 1, const QString &tag = {});
    // Consumer-account movement of a client; 10 characters.
    QString PrxMovClie(const QString &cliente, int qtde = 1, const QString &tag = {});
    // Non-fiscal document sequence of a fiscal printer; 10 characters.
    QString PrxDocNFiscEcf(const QString &serie);
    // Cash-sale and consumer-sale numbers of sales without a fiscal receipt;
    // 10 characters. Counters "VENDAVISTA"/"VENDACONSUMIDOR" + branch + till.
    QString PrxVendaVista(const QString &filial, const QString &caixa);
    QString PrxVendaConsumidor(const QString &filial, const QString &caixa);
    // Colombian receipt number; counter "VENDACOLOMBIA" + branch + till + prefix.
    QString PrxVendaColombia(const QString &filial, const QString &caixa, const QString &prefixo);
    // Table or tab account (VENDAREST.NRVENDAREST); 10 characters.
    QString PrxVendaRest(const QString &filial);
    // Internal tab number (COMANDAVEN.NRCOMANDA); 10 characters.
    QString PrxComandaVen(const QString &filial);
    // First of count consecutive item numbers of the tab; 6 characters.
    QString PrxItemComanda(const QString &filial, const QString &comanda, int qtde = 1);
    // Order sequence (ITCOMANDAVEN.NRSEQPRODCUP); 10 characters.
    QString PrxItComandaVen(const QString &filial);
    // Table-group number (JUNCAOMESA.NRJUNMESA); 10 characters.
    QString PrxJuncaoMesa(const QString &filial, const QString &loja);
    // Reservation number (RESERVAMESA.NRRESMESA); 10 characters.
    QString prxReservaMesa(const QString &filial, const QString &loja, const QString &tag = {});
    // Z-report and X-report numbers of the till; 10 characters.
    QString PrxRedZNFiscal(const QString &filial, const QString &caixa);
    QString PrxLeiXNFiscal(const QString &filial, const QString &caixa);
    // Order-ticket number of the branch for the day; starts at 1 each day; 4 characters.
    QString PrxVendaDia(const QString &filial, const QDateTime &dia);

    // The counter mechanism itself: reserves qtde numbers and answers the first.
    qint64 Proximo(const QString &contador, int qtde = 1, const QString &tag = {});
    // Current value of a counter (the last number given), or -1 when it doesn't exist.
    qint64 ContadorAtual(const QString &contador, const QString &tag = {});
    // Sets a counter to a value (creating it).
    void DefineContador(const QString &contador, qint64 valor, const QString &tag = {});

    // Closes the service's own connections (tests, program end).
    static void FechaConexoes();
};

// The counter procedure NOVO_CODIGO (P_CONTADOR, P_SEQUENCIAL output, P_QTDE)
// is registered as a stored procedure; it runs on the caller's connection and
// transaction, for the counters that other modules keep in NOVOCODIGO.
