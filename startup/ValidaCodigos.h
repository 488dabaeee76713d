// Look-ups of the sale screens over the lists the login loaded into the main
// window: a typed or scanned code into a product (codes, scale labels, extra
// bar codes), a waiter with the branch, till and operator checks, and the
// balance-family totals of a consumer sale.
//
// The main window owns one TValidaCodigos pointed at its data sets and
// settings and answers ValidaProduto_Codigo / ValidaGarcom through it.
#pragma once

#include <QString>
#include <functional>

class TClientDataSet;
class TADOConnection;

class TValidaCodigos
{
public:
    TValidaCodigos();

    // The main window's lists.
    TClientDataSet *cdsProdutos = nullptr;
    TClientDataSet *cdsGarcom = nullptr;
    TClientDataSet *cdsOperador = nullptr;
    TClientDataSet *cdsFiliOper = nullptr;
    // Connection of the extra bar-code query; rdmPrincipal's when null.
    TADOConnection *adcFrenteCaixa = nullptr;

    // Settings read at login.
    QString stIdLCdBarBalaTol;   // "S": scale labels are read
    QString stNrPosIniCodBarr;   // first and last position of the product
    QString stNrPosFinCodBarr;   // code inside a label, from 1
    QString stIdTpTelaVe;        // sale-screen layout; "2" keyboard terminal
    QString stFilialLogin;
    QString stCaixaAber;
    QString stEsquema;           // colour scheme of the messages

    // Shows an error text; by default the message dialog.
    std::function<void(const QString &)> MostraErro;

    // Finds the product of a code. False when the list is empty or nothing
    // matched (after the error was shown).
    bool ValidaProduto_Codigo(QString &cdProduto, QString &nmProduto, QString &cdArvProd,
                              QString &cdFamiliSald, QString &idPesaProd, QString &sgUnidade,
                              QString &qtTaraProd, QString &idImpProduto, QString &idTipoCompProd,
                              QString &dtFinVgPromoc, QString &dtIniVgPromoc, const QString &codigo,
                              bool &achou);

    // An empty code is valid. Mode "1" checks branch, till and operator.
    bool ValidaGarcom(QString &nmGarcom, const QString &codigo, const QString &modo);

    QString Msg(const QString &key) const;

private:
    QString BuscaCodBarra(const QString &codigo);
    void Erro(const QString &texto) const;
};

// Adds to (or subtracts from) the amount drawn from a balance family:
// rows CDFAMILISALD, VRSALDCONFAM, created when the set is not active.
// Subtracting from a family without a row changes nothing; a family whose
// amount falls to 0 or below loses its row.
void addFamiliaSaldo(TClientDataSet &cds, const QString &familia, double valor, bool soma);
