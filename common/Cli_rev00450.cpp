/*
 * Lets the operator pick one record of a caller's dataset by its code and attach a free text.
 * ObservacaoMod stores the dataset and caption in the unit state, presets OleResult to the cancel
 * value and runs the form modally. Typed or on-screen characters build a code of at most two
 * characters in lblInformacao. Adicionar or Enter resolves that code and shows "code -
 * description", Pesquisar fills the same label from the search grid, and Editar edits lblDesc
 * through EditaTexto. ConfirmarClick or SairClick then writes OleResult and ends the modal loop.
 */
#include "common/Cli_rev00450.h"

#include "common/Cli_Rev00007.h"
#include "common/Cli_rev00440.h"
#include "common/Gpe00005.h"
#include "common/TecladoTouch.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "runtime/Consiste.h"
#include "runtime/TouchControls.h"
#include "startup/Cli_Rev10000.h"

#include <QLabel>
#include <QPointer>

namespace Cli_rev00450 {
TfrmObservacaoMod *frmObservacaoMod = nullptr;
bool boCriado = false;
QString stCaption;
TClientDataSet *ClientDataSet = nullptr;
QVariantList OleResult;
}  // namespace Cli_rev00450
using namespace Cli_rev00450;

namespace {
// Length of a code: it caps typing and is the prefix that Resolve takes from the label.
constexpr int kTamanhoCodigo = 2;

bool Aceito(QChar c)
{
    // Accepts ASCII digits and letters, space, and the code points 0xC7 and 0xE7; case is kept as
    // typed because Resolve matches without regard to case.
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == QChar(0xC7) || c == QChar(0xE7) || c == u' ';
}

// A zero TColor means no colour was set, so the default is used; an inCor1 of 0 gives the fill
// (193, 218, 255).
QColor Cor(TColor cor, const QColor &padrao) { return cor ? ToQColor(cor) : padrao; }

QLabel *Label(QWidget *parent, const QString &nome, const QRect &r, int px)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setGeometry(r);
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ToQColor(clNavy));
    l->setPalette(p);
    return l;
}
} // namespace

TfrmObservacaoMod::TfrmObservacaoMod() : TForm(nullptr), msgPadrao(QStringLiteral("Cli_rev00450"))
{
    setObjectName(QStringLiteral("frmObservacaoMod"));
    SetDesignSize(726, 480);
    setKeyPreview(true);
    setWindowTitle(QStringLiteral("Observação"));
    const QColor cor1 = Cor(inCor1, QColor(193, 218, 255));
    const QColor cor2 = Cor(inCor2, QColor(223, 236, 255));

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 726, 480);
    blsFundo->SetBrushColor(cor1);
    panCodigo = new TBlendedShape(this, QStringLiteral("panCodigo"));
    panCodigo->setGeometry(8, 8, 710, 44);
    panCodigo->SetBrushColor(cor2);
    lblCodigo = Label(this, QStringLiteral("lblCodigo"), QRect(16, 12, 80, 36), 18);
    lblCodigo->setText(QStringLiteral("Código"));
    lblInformacao = Label(this, QStringLiteral("lblInformacao"), QRect(100, 12, 610, 36), 20);
    panDesc = new TBlendedShape(this, QStringLiteral("panDesc"));
    panDesc->setGeometry(8, 56, 710, 144);
    panDesc->SetBrushColor(cor2);
    lblDesc = Label(this, QStringLiteral("lblDesc"), QRect(14, 60, 699, 136), 16);
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panTeclado = new TBlendedShape(this, QStringLiteral("panTeclado"));
    panTeclado->setGeometry(8, 204, 710, 268);
    panTeclado->SetBrushColor(cor2);

    using namespace TecladoTouch;
    // Turns each character of a literal into a character key, in order.
    auto linha = [](const char *chars) {
        QList<TTecla> l;
        for (const char *p = chars; *p; ++p)
            l << Char(QLatin1Char(*p));
        return l;
    };
    QList<QList<TTecla>> linhas;
    linhas << (linha("1234567890") << Funcao(QStringLiteral("sbtBackSpace"), QStringLiteral("<--"), 2));
    linhas << (linha("QWERTYUIOP") << Funcao(QStringLiteral("sbtApagar"), QStringLiteral("Apagar"), 2));
    linhas << (linha("ASDFGHJKL") << Char(QChar(0xC7)) << Funcao(QStringLiteral("sbtPesquisar"),
                                                               QStringLiteral("&Pesquisar"), 2));
    linhas << (linha("ZXCVBNM") << Char(u' ', 3) << Funcao(QStringLiteral("sbtEditar"), QStringLiteral("&Editar"), 2));
    linhas << QList<TTecla>{Funcao(QStringLiteral("sbtAdicionar"), QStringLiteral("Adicionar"), 4),
                            Funcao(QStringLiteral("sbtConfirmar"), QStringLiteral("&Confirmar"), 4),
                            Funcao(QStringLiteral("sbtSair"), QStringLiteral("Sair"), 4)};
    MontaLinhas(this, linhas, 17, 210, 54, 48, 4, cor1);
    // Keys show capitals and type what they show.
    TecladoTouch::MostraCaixa(this, true, true);
    if (auto *c = findChild<TBlendedButton *>(QStringLiteral("sbtCCdil")))
        c->SetTag(0xC7);

    // Connects a function key, found by the object name it was given in the rows above, to a
    // member slot.
    auto liga = [this](const char *nome, void (TfrmObservacaoMod::*slot)()) {
        connect(findChild<TBlendedButton *>(QString::fromLatin1(nome)), &QAbstractButton::clicked, this,
                slot);
    };
    liga("sbtBackSpace", &TfrmObservacaoMod::BackSpaceClick);
    liga("sbtApagar", &TfrmObservacaoMod::ApagarClick);
    liga("sbtPesquisar", &TfrmObservacaoMod::PesquisarClick);
    liga("sbtEditar", &TfrmObservacaoMod::EditarClick);
    liga("sbtAdicionar", &TfrmObservacaoMod::AdicionarClick);
    liga("sbtConfirmar", &TfrmObservacaoMod::ConfirmarClick);
    liga("sbtSair", &TfrmObservacaoMod::SairClick);
    SetRoundedRegion(40, 40);
}

TfrmObservacaoMod::~TfrmObservacaoMod() = default;

QString TfrmObservacaoMod::Msg(const QString &key) const
{
    return msgPadrao.Msg(key);
}

void TfrmObservacaoMod::Erro(const QString &texto)
{
    Mensagem(texto, QString(), QStringLiteral("N"), QStringLiteral("N"), tpErro, QString(), stIdEsquema);
}

bool TfrmObservacaoMod::Resolve()
{
    // Only the first two characters count, so a label showing "07 - Description" still yields 07,
    // which is passed through Ajusta with length 2.
    const QString codigo = Ajusta(lblInformacao->text().left(kTamanhoCodigo), kTamanhoCodigo);
    // An absent, inactive or fieldless dataset means no code can be found.
    if (!ClientDataSet || !ClientDataSet->Active() || ClientDataSet->FieldCount() == 0)
        return false;
    // Searches the first field without regard to case; on success the callers read the record the
    // cursor now stands on.
    return ClientDataSet->Locate(ClientDataSet->Fields(0).FieldName(), codigo, loCaseInsensitive);
}

void TfrmObservacaoMod::BackSpaceClick()
{
    const QString t = lblInformacao->text();
    // Two or more characters keep only the first: "07" becomes "0", and a resolved "07 -
    // Description" also drops straight to "0"; a single character empties the label.
    lblInformacao->setText(t.size() >= 2 ? t.left(1) : QString());
}

void TfrmObservacaoMod::ApagarClick()
{
    lblInformacao->clear();
}

void TfrmObservacaoMod::PesquisarClick()
{
    if (!ClientDataSet || !ClientDataSet->Active() || ClientDataSet->IsEmpty()) {
        // The message's %s placeholder takes the caption the caller passed.
        Erro(Msg(QStringLiteral("N_osb")).replace(QStringLiteral("%s"), stCaption));
        return;
    }
    // Pesquisa runs its own modal grid; the guard keeps the label from being touched if this
    // dialog is gone when it returns.
    QPointer<TfrmObservacaoMod> self(this);
    const bool escolhido =
        Pesquisa(ClientDataSet, stImgFundo, QStringLiteral("N"), inCor1, inCor2, inCor3, inCor5);
    // The "code - description" display needs two fields; with fewer the label stays as it was.
    if (self && escolhido && ClientDataSet->FieldCount() >= 2)
        lblInformacao->setText(ClientDataSet->Fields(0).AsString() + QStringLiteral(" - ") +
                               ClientDataSet->Fields(1).AsString());
    // Runs after every search, whether a record was chosen or not, so the dataset is left
    // unfiltered.
    ClientDataSet->SetFiltered(false);
}

void TfrmObservacaoMod::EditarClick()
{
    QPointer<TfrmObservacaoMod> self(this);
    // EditaTexto returns the original text when left with Sair, so cancelling leaves lblDesc
    // unchanged.
    const QString texto = EditaTexto(QString(), lblDesc->text(), inCor1, inCor2, inCor3);
    if (self)
        lblDesc->setText(texto);
}

void TfrmObservacaoMod::AdicionarClick()
{
    if (lblInformacao->text().isEmpty()) {
        Erro(Msg(QStringLiteral("Cod_Inf")));
        return;
    }
    if (Resolve() && ClientDataSet->FieldCount() >= 2) {
        lblInformacao->setText(ClientDataSet->Fields(0).AsString() + QStringLiteral(" - ") +
                               ClientDataSet->Fields(1).AsString());
    } else {
        // An unknown code is cleared so the operator starts again.
        lblInformacao->clear();
        Erro(Msg(QStringLiteral("Cod_Inv")).replace(QStringLiteral("%s"), stCaption));
    }
}

void TfrmObservacaoMod::ConfirmarClick()
{
    const QString codigo = lblInformacao->text();
    const QString texto = lblDesc->text();
    // The field count sets the size of the result; with no dataset it is zero, and a code can then
    // never resolve.
    const int n = ClientDataSet ? ClientDataSet->FieldCount() : 0;
    // Either a code or a text is enough; only both empty is refused.
    if (codigo.isEmpty() && texto.isEmpty()) {
        Erro(Msg(QStringLiteral("Cod_Inf")));
        return;
    }
    QVariantList resultado;
    // A text without a code gives one null per field, so the layout matches a resolved code: with
    // three fields the result is [null, null, null, text].
    if (codigo.isEmpty()) {
        for (int i = 0; i < n; ++i)
            resultado << QVariant();
    } else if (Resolve()) {
        // Resolve left the cursor on the record, so every field value is copied in field order;
        // with three fields the result has four elements, with the text last.
        for (int i = 0; i < n; ++i)
            resultado << ClientDataSet->Fields(i).Value();
    } else {
        // An invalid code keeps the dialog open and leaves OleResult as it was.
        lblInformacao->clear();
        Erro(Msg(QStringLiteral("Cod_Inv")).replace(QStringLiteral("%s"), stCaption));
        return;
    }
    resultado << texto;
    OleResult = resultado;
    setModalResult(mrOk);
}

void TfrmObservacaoMod::SairClick()
{
    // The single element "Erro" is how the caller tells a cancel from a confirm.
    OleResult = QVariantList{QStringLiteral("Erro")};
    setModalResult(mrCancel);
}

void TfrmObservacaoMod::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    // Alt+F4 is swallowed without any action, so it cannot close the dialog; F4 and the letters
    // without Alt keep their key and go on to normal handling.
    case Qt::Key_F4: if (!alt) return; break;
    case Qt::Key_P: if (!alt) return; PesquisarClick(); break;
    case Qt::Key_E: if (!alt) return; EditarClick(); break;
    case Qt::Key_C: if (!alt) return; ConfirmarClick(); break;
    case Qt::Key_Return:
    // Enter only resolves the typed code; confirming takes Alt+C or the button.
    case Qt::Key_Enter: AdicionarClick(); break;
    case Qt::Key_Backspace: BackSpaceClick(); break;
    case Qt::Key_Delete: ApagarClick(); break;
    case Qt::Key_Escape: SairClick(); break;
    default: return;
    }
    key = 0;
}

void TfrmObservacaoMod::FormKeyPress(QChar &key)
{
    const QChar c = key;
    key = QChar();
    // Once the label holds two characters, or a resolved "code - description", typing is ignored
    // until the label is shortened or cleared.
    if (!Aceito(c) || lblInformacao->text().size() >= kTamanhoCodigo)
        return;
    lblInformacao->setText(lblInformacao->text() + c);
}

void TfrmObservacaoMod::FormClose()
{
    boCriado = false;
}

QVariantList ObservacaoMod(TClientDataSet *dataSet, const QString &caption)
{
    ClientDataSet = dataSet;
    stCaption = caption;
    // Leaving any other way than the buttons counts as Sair.
    OleResult = QVariantList{QStringLiteral("Erro")};
    SetScreenCursor(crHourGlass);
    // On the stack; frmObservacaoMod points at it only while ShowModal runs.
    TfrmObservacaoMod dlg;
    frmObservacaoMod = &dlg;
    boCriado = true;
    dlg.ShowModal();
    frmObservacaoMod = nullptr;
    boCriado = false;
    SetScreenCursor(crDefault);
    return OleResult;
}
