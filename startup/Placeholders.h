// Stand-ins for the screens and services that start-up reaches in units not
// built yet. Each is declared under the name its unit will export; a screen
// shows a small window naming what it stands for (with its arguments), a
// service answers "not configured". When the real unit lands, its declaration
// leaves this file and the unit's header takes its place.
#pragma once

#include "platform/Forms.h"
#include "platform/ServerResult.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class TClientDataSet;
class TTouchButton;

class TfrmTelaProvisoria : public TForm
{
    Q_OBJECT
public:
    TfrmTelaProvisoria(const QString &tela, const QStringList &argumentos);
    QLabel *lblTela;
    TTouchButton *tcbConfirma;  // the screen's action "succeeded"
    TTouchButton *tcbVolta;     // the operator left it
};

// Shows the stand-in modally; true when the operator confirms.
bool MostraTelaProvisoria(const QString &tela, const QStringList &argumentos = {});

// The text every stand-in service answers with.
QString NaoConfigurado(const QString &servico);

// Sale and order screens.
bool VendaCons(const QString &nrVenda, const QString &dsComanda, const QString &cliente, const QString &mesa,
               const QString &nrComanda, const QString &garcom, const QString &tipoVenda, bool mostra);
bool Pedidos(const QString &nrVenda, const QString &dsComanda, const QString &cliente, const QString &mesa,
             const QString &nrComanda, const QString &garcom, const QString &tipoVenda, bool mostra);
// Cafeteria, keyboard terminal and kiosk.
bool Bandejao(const QString &mesa, const QString &comanda, const QString &tipoVenda, bool mostra);
bool CriafrmVendaFkb();
void CriafrmAutoAtend();
// Table map and tab screen.
bool CriaGerenciaMesa();
void CriaGerenciaComanda(const QString &fundo);
// Till closing: the next step ("LOGIN", "frmPrincipal.Close", ...).
QString Fechamento(TClientDataSet *movimentos, TClientDataSet *produtos, const QByteArray &tiposRece,
                   bool sangria, bool flag2, bool flag3);
// Card transactions left pending in "ultTef.cds".
void CancelaTefDed(const QString &ipSitef, const QString &lojaTef, const QString &terminalTef,
                   TClientDataSet *ultTef);

// The login (Cli_Rev00001), the supervisor permission (Cli_Rev00501), the
// rights check, the processing mode and table import (Cli_Rev10000) and the
// cache structure (Dbgeralzov) are real units now.
// Translation files of the shared package.
void UpdateTradFiles();

// Bill closing and payment services.
namespace Srv_Zov00100 {
TServerResult getRetornaPreco(const QString &filial, const QString &cliente, const QString &produto,
                              const QString &loja, const QString &tag);
TServerResult getImpostoIbm(const QString &filial);
}  // namespace Srv_Zov00100
// The day's exchange rates for the payment kinds; true when they were given.
bool CriaOutrasMoedas(const QByteArray &tiposRece, QVariant &cotacoes);
// Consumer identification; true when a consumer was chosen.
bool Consumidor(const QString &titulo, const QString &fundo, QString &quantidade, QString &consumidor,
                QString &nmConsumidor, QString &centroCusto, QString &cliente, QString &nmCliente,
                QString &nmFantasia, QString &verificaSaldo, QString &avisoDebito, QString &limiteDebito,
                QString &cracha, QString &tipoConsumidor, QString &maximoDebito, QString &avisoCredito,
                QString &limiteCredito, QString &maximoCredito, QString &tiposVenda, QString &cpf,
                TClientDataSet *clientes, const QString &tipoDebito, const QString &tipoInformacao,
                const QString &flag);
