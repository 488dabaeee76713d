/*
 * Gives a body to each screen and service entry point that the header declares. A screen entry
 * point builds a TfrmTelaProvisoria, shows it modally through MostraTelaProvisoria, and turns
 * Confirmar into true and Voltar into false. A service entry point instead returns or logs the
 * NaoConfigurado text. Arguments reach the window's label as one comma-joined list: quoted wraps
 * each text in double quotes and flag spells each boolean, so an empty argument still shows as a
 * visible pair of quotes.
 */
#include "startup/Placeholders.h"

#include "platform/ClientDataSet.h"
#include "platform/Log.h"
#include "runtime/TouchControls.h"

#include <QLabel>

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Quotes every text so that empty or blank arguments stay visible in the label. Callers append
// more items to the returned list with <<, as the screen functions do with flag.
QStringList quoted(std::initializer_list<QString> texts)
{
    QStringList out;
    for (const QString &t : texts)
        out << QLatin1Char('"') + t + QLatin1Char('"');
    return out;
}

}  // namespace

// Lays the form out at fixed coordinates inside a 520 by 240 design size. The label shows the
// screen name and its arguments in parentheses. Example: Bandejao("5", "", "B", true) reaches here
// as tela "Bandejao" with the list "5", "", "B", true, and the first label line reads
// Bandejao("5", "", "B", true).
TfrmTelaProvisoria::TfrmTelaProvisoria(const QString &tela, const QStringList &argumentos)
{
    setObjectName(QStringLiteral("frmTelaProvisoria"));
    setWindowTitle(tela);
    SetDesignSize(520, 240);
    SetRoundedRegion(40, 40);
    lblTela = new QLabel(this);
    lblTela->setObjectName(QStringLiteral("lblTela"));
    lblTela->setGeometry(20, 20, 480, 130);
    lblTela->setWordWrap(true);
    lblTela->setAlignment(Qt::AlignCenter);
    lblTela->setText(QStringLiteral("%1(%2)\n\nEsta tela ainda não está disponível nesta versão.")
                         .arg(tela, argumentos.join(QStringLiteral(", "))));
    tcbConfirma = new TTouchButton(this, QStringLiteral("tcbConfirma"), QStringLiteral("Confirmar"),
                                   QRect(110, 170, 140, 50));
    tcbVolta = new TTouchButton(this, QStringLiteral("tcbVolta"), QStringLiteral("Voltar"),
                                QRect(270, 170, 140, 50));
    // Each button only sets the modal result. ShowModal in MostraTelaProvisoria returns that
    // result, and only mrOk counts as confirmation.
    connect(tcbConfirma, &QAbstractButton::clicked, this, [this] { setModalResult(mrOk); });
    connect(tcbVolta, &QAbstractButton::clicked, this, [this] { setModalResult(mrCancel); });
}

bool MostraTelaProvisoria(const QString &tela, const QStringList &argumentos)
{
    // The form is a local, so it is destroyed as soon as ShowModal returns and nothing outlives
    // the call.
    TfrmTelaProvisoria frm(tela, argumentos);
    return frm.ShowModal() == mrOk;
}

// Callers pass their own function name. A log line or error therefore reads, for example,
// "getImpostoIbm: serviço não configurado nesta versão".
QString NaoConfigurado(const QString &servico)
{
    return QStringLiteral("%1: serviço não configurado nesta versão").arg(servico);
}

// The seven texts appear quoted in declaration order, followed by mostra as true or false. The
// result only says whether the operator pressed Confirmar.
bool VendaCons(const QString &nrVenda, const QString &dsComanda, const QString &cliente, const QString &mesa,
               const QString &nrComanda, const QString &garcom, const QString &tipoVenda, bool mostra)
{
    return MostraTelaProvisoria(QStringLiteral("VendaCons"),
                                quoted({nrVenda, dsComanda, cliente, mesa, nrComanda, garcom, tipoVenda}) << flag(mostra));
}

// Same label layout as VendaCons, under the name Pedidos.
bool Pedidos(const QString &nrVenda, const QString &dsComanda, const QString &cliente, const QString &mesa,
             const QString &nrComanda, const QString &garcom, const QString &tipoVenda, bool mostra)
{
    return MostraTelaProvisoria(QStringLiteral("Pedidos"),
                                quoted({nrVenda, dsComanda, cliente, mesa, nrComanda, garcom, tipoVenda}) << flag(mostra));
}

bool Bandejao(const QString &mesa, const QString &comanda, const QString &tipoVenda, bool mostra)
{
    return MostraTelaProvisoria(QStringLiteral("Bandejao"), quoted({mesa, comanda, tipoVenda}) << flag(mostra));
}

bool CriafrmVendaFkb()
{
    return MostraTelaProvisoria(QStringLiteral("CriafrmVendaFkb"));
}

// The confirmation is shown but its result is dropped, because this entry point returns nothing.
void CriafrmAutoAtend()
{
    MostraTelaProvisoria(QStringLiteral("CriafrmAutoAtend"));
}

bool CriaGerenciaMesa()
{
    return MostraTelaProvisoria(QStringLiteral("CriaGerenciaMesa"));
}

void CriaGerenciaComanda(const QString &fundo)
{
    MostraTelaProvisoria(QStringLiteral("CriaGerenciaComanda"), quoted({fundo}));
}

// The two data sets and the byte array are never read. Only the three flags reach the label,
// unquoted. Pressing Voltar gives an empty QString.
QString Fechamento(TClientDataSet *, TClientDataSet *, const QByteArray &, bool sangria, bool flag2, bool flag3)
{
    // Confirming stands for a closing that asks for a new login.
    return MostraTelaProvisoria(QStringLiteral("Fechamento"), {flag(sangria), flag(flag2), flag(flag3)})
               ? QStringLiteral("LOGIN")
               : QString();
}

// Opens no window. It writes one line to the LogTef log, for example "CancelaTefDed: serviço não
// configurado nesta versão (ip, loja, terminal)". The data set is not read.
void CancelaTefDed(const QString &ipSitef, const QString &lojaTef, const QString &terminalTef, TClientDataSet *)
{
    GravaLog(QStringLiteral("LogTef"), NaoConfigurado(QStringLiteral("CancelaTefDed")) +
                                           QStringLiteral(" (%1, %2, %3)").arg(ipSitef, lojaTef, terminalTef));
}

// Does nothing and returns nothing, so callers have no result to check.
void UpdateTradFiles()
{
}

namespace Srv_Zov00100 {

// Both services fail immediately with TServerResult::Error carrying the NaoConfigurado text, and
// they ignore every argument.
TServerResult getRetornaPreco(const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return TServerResult::Error(NaoConfigurado(QStringLiteral("getRetornaPreco")));
}

TServerResult getImpostoIbm(const QString &)
{
    return TServerResult::Error(NaoConfigurado(QStringLiteral("getImpostoIbm")));
}

}  // namespace Srv_Zov00100

// Neither argument is read or written, so cotacoes comes back exactly as the caller passed it.
bool CriaOutrasMoedas(const QByteArray &, QVariant &)
{
    return MostraTelaProvisoria(QStringLiteral("CriaOutrasMoedas"));
}

bool Consumidor(const QString &titulo, const QString &fundo, QString &, QString &, QString &, QString &, QString &,
                QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                QString &, QString &, QString &, QString &, TClientDataSet *, const QString &tipoDebito,
                const QString &tipoInformacao, const QString &)
{
    // The output references are never assigned, and the button the operator presses is ignored.
    MostraTelaProvisoria(QStringLiteral("Consumidor"), quoted({titulo, fundo, tipoDebito, tipoInformacao}));
    return false;  // no consumer can be chosen yet
}
