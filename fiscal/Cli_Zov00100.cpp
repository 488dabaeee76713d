/*
 * Shows and edits the fiscal printer register of one till, a client dataset file found in the
 * folder given by DsDirCad. The constructor builds labels, a read-only grid and touch buttons. On
 * its first activation the form finds the file, takes branch and till from the file's name and
 * loads it. Each record move runs MostraLinha, which copies the current row into member fields and
 * labels. The port arrows and the Ativa button change only those members. Confirmar writes them
 * back through GravaLinha, which encrypts, checksums, posts and rewrites the whole file;
 * activating a row also writes the till's Vendral register and sets every other active row to
 * inactive.
 */
#include "fiscal/Cli_Zov00100.h"

#include "common/Gpe00004.h"
#include "common/Gpe00005.h"
#include "fiscal/Gpe00000.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "runtime/Criptografa.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

// When true, FormActivate leaves the daylight-saving button as it is instead of reading the
// current state; ConfigImpressora sets it before the form is shown.
bool boBloqEcf = false;
// Points to the screen opened by ConfigImpressora; it is cleared after ShowModal returns and by
// the destructor.
Tfrmimpresoras *frmimpresoras = nullptr;

// Indexed by the model code stored in IDTIPOIMPFIS: 0 is "Nenhuma" and codes 1 to 19 name
// printers, e.g. 18 is the Bematech MP-2000 TH FI.
const QStringList TipoImpFis = {
    QStringLiteral("Nenhuma"),
    QStringLiteral("Bematech MP-20 FI II"),
    QStringLiteral("Bematech MP-40 FI II"),
    QStringLiteral("Sweda IFS7000 I"),
    QStringLiteral("Sweda IFS7000 II"),
    QStringLiteral("Sweda IFS9000 I"),
    QStringLiteral("Sweda IFS9000 II"),
    QStringLiteral("Daruma FS 345"),
    QStringLiteral("Daruma FS 300"),
    QStringLiteral("Bematech MP-20 FI II R"),
    QStringLiteral("Sweda IFS7000 IE"),
    QStringLiteral("Sweda IFS7000 I v 1.5"),
    QStringLiteral("Sweda IFS7000 II v 1.5"),
    QStringLiteral("Sweda IFS7000 IE v 1.5"),
    QStringLiteral("Bematech MP-25"),
    QStringLiteral("Itautec ECF-IF/1E II"),
    QStringLiteral("IBM4610 - TF6"),
    QStringLiteral("Sweda ST-100"),
    QStringLiteral("Bematech MP-2000 TH FI"),
    QStringLiteral("Bematech MP-2100 TH FI"),
};

// Index 0 is "Nenhuma", 1 to 12 are COM1 to COM12 and 13 to 22 are LPT1 to LPT10; m_posPorta
// indexes this list.
const QStringList PortasRegistro = [] {
    QStringList l{QStringLiteral("Nenhuma")};
    for (int i = 1; i <= 12; ++i)
        l << QStringLiteral("COM%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        l << QStringLiteral("LPT%1").arg(i);
    return l;
}();

namespace {

// Models the lists do not name (20 and above) are shown by number.
QString NomeModelo(int modelo, bool grade)
{
    // Listed codes give their name, e.g. 18 gives "Bematech MP-2000 TH FI"; only the grid (grade
    // true) shows 17 as "Sweda ST100".
    if (modelo >= 1 && modelo < TipoImpFis.size()) {
        if (grade && modelo == 17)
            return QStringLiteral("Sweda ST100");
        return TipoImpFis[modelo];
    }
    if (modelo == 0)
        return TipoImpFis[0];
    // Any code outside the list, negative ones included, is shown by number, e.g. 25 gives "Modelo
    // 25".
    return QStringLiteral("Modelo %1").arg(modelo);
}

// ECF number and serial are stored encrypted; this gives back the readable text with the same
// level used when writing.
QString Plano(const QString &cripto) { return Uncripto(cripto, Criptografa::NivelRegistroEcf); }

} // namespace

Tfrmimpresoras::Tfrmimpresoras(QWidget *parent)
    : TForm(parent), msgPadrao(QStringLiteral("Cli_Zov00100")), m_cdsECF(new TClientDataSet(QStringLiteral("cdsECF")))
{
    setObjectName(QStringLiteral("frmimpresoras"));
    setWindowTitle(QStringLiteral("Configurar Impressora Fiscal"));
    SetDesignSize(640, 480);
    SetRoundedRegion(40, 40);

    auto rotulo = [this](const char *nome, const QRect &r) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setGeometry(r);
        return l;
    };
    lblFilial = rotulo("lblFilial", QRect(20, 10, 200, 24));
    lblCaixa = rotulo("lblCaixa", QRect(240, 10, 200, 24));
    lblPasta = rotulo("lblPasta", QRect(20, 36, 600, 24));
    lblModelo = rotulo("lblModelo", QRect(80, 240, 300, 30));
    lblEcf = rotulo("lblEcf", QRect(80, 276, 300, 30));
    lblSerie = rotulo("lblSerie", QRect(80, 312, 300, 30));
    lblPorta = rotulo("lblPorta", QRect(80, 348, 300, 30));

    grdEcf = new QTableWidget(this);
    grdEcf->setObjectName(QStringLiteral("grdEcf"));
    grdEcf->setGeometry(20, 64, 600, 168);
    grdEcf->setColumnCount(4);
    grdEcf->setHorizontalHeaderLabels({QStringLiteral("Modelo"), QStringLiteral("Nº ECF"), QStringLiteral("Nº Série"),
                                       QStringLiteral("Situação")});
    grdEcf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEcf->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEcf->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEcf->horizontalHeader()->setStretchLastSection(true);
    // The grid row is zero-based and RecNo is one-based, so row 0 is record 1; clicks are ignored
    // during an edit so a pending change is not left behind by a move.
    connect(grdEcf, &QTableWidget::cellClicked, this, [this](int linha, int) {
        if (m_cdsECF->Active() && !Editando())
            m_cdsECF->SetRecNo(linha + 1);
    });

    auto botao = [this](const char *nome, const QString &texto, const QRect &r) {
        return new TTouchButton(this, QString::fromLatin1(nome), texto, r);
    };
    tcbAnterior = botao("tcbAnterior", QStringLiteral("<"), QRect(400, 240, 50, 40));
    tcbProximo = botao("tcbProximo", QStringLiteral(">"), QRect(460, 240, 50, 40));
    tcbModeloAnt = botao("tcbModeloAnt", QStringLiteral("<"), QRect(20, 240, 25, 30));
    tcbModeloProx = botao("tcbModeloProx", QStringLiteral(">"), QRect(48, 240, 25, 30));
    tcbEcf = botao("tcbEcf", QStringLiteral("..."), QRect(20, 276, 53, 30));
    tcbSerie = botao("tcbSerie", QStringLiteral("..."), QRect(20, 312, 53, 30));
    tcbPortaAnt = botao("tcbPortaAnt", QStringLiteral("<"), QRect(20, 348, 25, 30));
    tcbPortaProx = botao("tcbPortaProx", QStringLiteral(">"), QRect(48, 348, 25, 30));
    tcbAtivo = botao("tcbAtivo", QStringLiteral("Ativa"), QRect(400, 290, 110, 40));
    tcbHorVerao = botao("tcbHorVerao", QStringLiteral("Horário de verão"), QRect(400, 340, 220, 40));
    tcbConfirmar = botao("tcbConfirmar", QStringLiteral("C&onfirmar"), QRect(240, 420, 120, 44));
    tcbCancelar = botao("tcbCancelar", QStringLiteral("&Cancelar"), QRect(370, 420, 120, 44));
    tcbSair = botao("tcbSair", QStringLiteral("&Sair"), QRect(500, 420, 120, 44));
    tcbAtivo->setCheckable(true);
    tcbHorVerao->setCheckable(true);
    for (TTouchButton *b : {tcbModeloAnt, tcbModeloProx, tcbEcf, tcbSerie})
        b->setEnabled(false);

    connect(tcbAnterior, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbAnteriorClick);
    connect(tcbProximo, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbProximoClick);
    connect(tcbPortaAnt, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbPortaAntClick);
    connect(tcbPortaProx, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbPortaProxClick);
    connect(tcbAtivo, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbAtivoClick);
    connect(tcbHorVerao, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbHorVeraoClick);
    connect(tcbConfirmar, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbConfirmarClick);
    connect(tcbCancelar, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbCancelarClick);
    connect(tcbSair, &QAbstractButton::clicked, this, &Tfrmimpresoras::tcbSairClick);

    DefineCamposRegistroEcf(*m_cdsECF);
    // Every record move refreshes the labels and member fields and re-enables navigation as the
    // new row requires.
    m_cdsECF->AfterScroll = [this](TClientDataSet &) {
        MostraLinha();
        AtualizaControles();
    };
    // Key preview lets FormKeyDown see the H key before the focused button does.
    setKeyPreview(true);
    Trad(this);
    // The register file is only looked up and loaded on the first activation; later activations
    // keep the dataset as it is.
    m_primeira = true;
    m_pasta = DsDirCad();
    HabilitaEdicao(false);
    AtualizaControles();
}

Tfrmimpresoras::~Tfrmimpresoras()
{
    // Detached first so a scroll during teardown does not call MostraLinha on a form being
    // destroyed.
    m_cdsECF->AfterScroll = nullptr;
    // The global is cleared only if it still points to this form.
    if (frmimpresoras == this)
        frmimpresoras = nullptr;
}

QString Tfrmimpresoras::Msg(const QString &key) const { return msgPadrao.Msg(key); }

QString Tfrmimpresoras::RetornaEcf(const QString &pasta)
{
    // Names are sorted ignoring case, so when several files match, the first in that order is
    // taken; an empty result means no register file.
    const QStringList achados =
        QDir(pasta).entryList({QStringLiteral("vqx*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &nome : achados)
        if (nome.startsWith(QLatin1String("vqx"), Qt::CaseInsensitive))
            return nome;
    return QString();
}

bool Tfrmimpresoras::Editando() const
{
    return m_cdsECF->State() == dsEdit || m_cdsECF->State() == dsInsert;
}

void Tfrmimpresoras::ErroArquivo(const QString &texto)
{
    // A file that cannot be read or written is told to the operator; the
    // screen stays open so the operator can leave or try again.
    MensagemFiscal(Msg(QStringLiteral("ERRO_ARQ")) + QStringLiteral("\n") + texto, tpErro);
}

void Tfrmimpresoras::FormActivate()
{
    // Every activation reads the daylight-saving state again unless boBloqEcf is set.
    if (!boBloqEcf) {
        m_horVerao = Estado_HorVerao();
        tcbHorVerao->setChecked(m_horVerao);
    }
    if (m_primeira) {
        m_primeira = false;
        const QString nome = RetornaEcf(m_pasta);
        if (!nome.isEmpty()) {
            // The name is "vqx", then three till digits, then four branch digits: "vqx0010001..."
            // gives till "001" and branch "0001".
            m_caixa = nome.mid(3, 3);
            m_filial = nome.mid(6, 4);
            lblFilial->setText(QStringLiteral("Filial : ") + m_filial);
            lblCaixa->setText(QStringLiteral("Caixa : ") + m_caixa);
            m_arquivo = ArquivoRegistroEcf(m_caixa, m_filial);
            try {
                m_cdsECF->LoadFromFile(m_arquivo);
                // AfterScroll is hooked again so moves in the loaded data keep refreshing the
                // labels and controls.
                m_cdsECF->AfterScroll = [this](TClientDataSet &) {
                    MostraLinha();
                    AtualizaControles();
                };
                m_cdsECF->First();
                MostraLinha();
            } catch (const Exception &e) {
                ErroArquivo(e.Message());
                DefineCamposRegistroEcf(*m_cdsECF);
                m_cdsECF->CreateDataSet();
            }
            lblPasta->setText(m_pasta + QStringLiteral("vqx.cds"));
        } else {
            // With no register file any rows already in the dataset are dropped, so the screen
            // shows nothing.
            if (m_cdsECF->Active() && !m_cdsECF->IsEmpty())
                m_cdsECF->EmptyDataSet();
            lblPasta->clear();
            MostraLinha();
        }
        AtualizaGrade();
        AtualizaControles();
    }
    // Confirmar and Cancelar start disabled on each activation, until a change is made.
    HabilitaEdicao(false);
    update();
}

void Tfrmimpresoras::MostraLinha()
{
    if (m_andando && !m_cdsECF->Active())
        return;
    // With no row the fields and labels are blanked and the model becomes 0.
    if (!m_cdsECF->Active() || m_cdsECF->IsEmpty()) {
        m_modelo = 0;
        m_ecf.clear();
        m_serie.clear();
        m_situacao.clear();
        lblModelo->setText(QString());
        lblEcf->setText(QString());
        lblSerie->setText(QString());
        lblPorta->setText(QString());
        return;
    }
    TClientDataSet &ds = *m_cdsECF;
    m_modelo = ds.FieldByName(QStringLiteral("IDTIPOIMPFIS")).AsInteger();
    lblModelo->setText(NomeModelo(m_modelo, false));
    m_ecf = Plano(ds.FieldByName(QStringLiteral("NRECFCAIXA")).AsString());
    m_serie = Plano(ds.FieldByName(QStringLiteral("NRSERIEECF")).AsString());
    lblEcf->setText(m_ecf);
    lblSerie->setText(m_serie);
    m_situacao = ds.FieldByName(QStringLiteral("IDSITECFIMPF")).AsString();
    // Only "I" shows as inactive; an empty or other value shows the button as active.
    tcbAtivo->setChecked(m_situacao != QLatin1String("I"));
    const QString porta = ds.FieldByName(QStringLiteral("PORTAFISCAL")).AsString();
    // "0" or an empty value means no port; a port name not in PortasRegistro is shown, but
    // m_posPorta keeps its previous value.
    if (porta != QLatin1String("0") && !porta.isEmpty()) {
        lblPorta->setText(porta);
        const int pos = PortasRegistro.indexOf(porta);
        if (pos >= 0)
            m_posPorta = pos;
    } else {
        lblPorta->setText(Msg(QStringLiteral("NENHUMA")));
        m_posPorta = 0;
    }
    if (!m_andando)
        grdEcf->selectRow(ds.RecNo() - 1);
}

void Tfrmimpresoras::AtualizaGrade()
{
    TClientDataSet &ds = *m_cdsECF;
    if (!ds.Active()) {
        grdEcf->setRowCount(0);
        return;
    }
    // The position is saved and AfterScroll detached so walking every row to fill the grid does
    // not refresh the labels once per row; both are restored after the walk.
    const int atual = ds.RecNo();
    auto cb = ds.AfterScroll;
    ds.AfterScroll = nullptr;
    grdEcf->setRowCount(ds.RecordCount());
    int linha = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++linha) {
        const QStringList celulas = {NomeModelo(ds.FieldByName(QStringLiteral("IDTIPOIMPFIS")).AsInteger(), true),
                                     Plano(ds.FieldByName(QStringLiteral("NRECFCAIXA")).AsString()),
                                     Plano(ds.FieldByName(QStringLiteral("NRSERIEECF")).AsString()),
                                     ds.FieldByName(QStringLiteral("IDSITECFIMPF")).AsString()};
        for (int c = 0; c < celulas.size(); ++c)
            grdEcf->setItem(linha, c, new QTableWidgetItem(celulas[c]));
    }
    // RecNo can be 0 when there is no current record, so the position and the selection are
    // restored only for a real record.
    if (atual > 0)
        ds.SetRecNo(atual);
    ds.AfterScroll = cb;
    if (atual > 0)
        grdEcf->selectRow(atual - 1);
}

void Tfrmimpresoras::AtualizaControles()
{
    // Navigation stays off during an edit, so the only ways out of an edit are Confirmar or
    // Cancelar.
    const bool navega = m_cdsECF->Active() && !m_cdsECF->IsEmpty() && !Editando();
    grdEcf->setEnabled(navega);
    tcbAnterior->setEnabled(navega);
    tcbProximo->setEnabled(navega);
}

void Tfrmimpresoras::HabilitaEdicao(bool on)
{
    tcbConfirmar->setEnabled(on);
    tcbCancelar->setEnabled(on);
}

void Tfrmimpresoras::tcbAnteriorClick()
{
    if (m_cdsECF->Active() && !m_cdsECF->IsEmpty())
        m_cdsECF->Prior();
}

void Tfrmimpresoras::tcbProximoClick()
{
    if (m_cdsECF->Active() && !m_cdsECF->IsEmpty())
        m_cdsECF->Next();
}

void Tfrmimpresoras::tcbPortaAntClick()
{
    // The port list wraps around: one step back from 0 ("Nenhuma") goes to 22 (LPT10); only the
    // member and the label change until Confirmar.
    m_posPorta = m_posPorta == 0 ? int(PortasRegistro.size()) - 1 : m_posPorta - 1;
    lblPorta->setText(m_posPorta == 0 ? Msg(QStringLiteral("NENHUMA")) : PortasRegistro[m_posPorta]);
    HabilitaEdicao(true);
}

void Tfrmimpresoras::tcbPortaProxClick()
{
    // One step forward from 22 (LPT10) wraps to 0 ("Nenhuma").
    m_posPorta = m_posPorta == int(PortasRegistro.size()) - 1 ? 0 : m_posPorta + 1;
    lblPorta->setText(m_posPorta == 0 ? Msg(QStringLiteral("NENHUMA")) : PortasRegistro[m_posPorta]);
    HabilitaEdicao(true);
}

void Tfrmimpresoras::tcbAtivoClick()
{
    // With no row there is nothing to switch on, so the button is forced back to unchecked.
    if (!m_cdsECF->Active() || m_cdsECF->IsEmpty()) {
        tcbAtivo->setChecked(false);
        return;
    }
    // "A" becomes "I" and anything else, an empty value included, becomes "A".
    m_situacao = m_situacao == QLatin1String("A") ? QStringLiteral("I") : QStringLiteral("A");
    tcbAtivo->setChecked(m_situacao == QLatin1String("A"));
    if (!Editando())
        m_cdsECF->Edit();
    // m_ativou records that this edit turned the row on; Confirmar then turns the other rows off
    // and writes the Vendral register.
    m_ativou = Editando() && m_situacao == QLatin1String("A");
    HabilitaEdicao(true);
    AtualizaControles();
}

void Tfrmimpresoras::SalvaRegistro()
{
    // The whole dataset is written out, not just the current row; m_gravRegistro counts these
    // writes.
    m_cdsECF->SaveToFile(m_arquivo);
    ++m_gravRegistro;
}

// The dataset must already be in edit or insert state: the member fields, not the labels, are
// written to the current row and posted, and each call then rewrites the file.
void Tfrmimpresoras::GravaLinha()
{
    TClientDataSet &ds = *m_cdsECF;
    const QString ecf = Cripto(m_ecf, Criptografa::NivelRegistroEcf);
    const QString serie = Cripto(m_serie, Criptografa::NivelRegistroEcf);
    ds.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(m_filial);
    ds.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(m_caixa);
    ds.FieldByName(QStringLiteral("IDTIPOIMPFIS")).SetAsInteger(m_modelo);
    ds.FieldByName(QStringLiteral("NRECFCAIXA")).SetAsString(ecf);
    ds.FieldByName(QStringLiteral("NRSERIEECF")).SetAsString(serie);
    // An empty situation is stored as "I", and port index 0 as "0", the value MostraLinha reads
    // back as no port.
    ds.FieldByName(QStringLiteral("IDSITECFIMPF")).SetAsString(m_situacao.isEmpty() ? QStringLiteral("I") : m_situacao);
    ds.FieldByName(QStringLiteral("PORTAFISCAL")).SetAsString(m_posPorta == 0 ? QStringLiteral("0") : PortasRegistro[m_posPorta]);
    // The checksum is computed over the encrypted values just stored, read back from the fields.
    ds.FieldByName(QStringLiteral("CHECKSUM"))
        .SetAsInteger(ChecksumEcf(ds.FieldByName(QStringLiteral("NRECFCAIXA")).AsString(),
                                  ds.FieldByName(QStringLiteral("NRSERIEECF")).AsString()));
    ds.Post();
    SalvaRegistro();
}

void Tfrmimpresoras::criaZovIni()
{
    // The till's register is written from the current row; m_gravVendral counts these writes.
    GravaVendral(*m_cdsECF);
    ++m_gravVendral;
}

void Tfrmimpresoras::tcbConfirmarClick()
{
    if (!m_cdsECF->Active() || m_cdsECF->IsEmpty()) {
        HabilitaEdicao(false);
        return;
    }
    TClientDataSet &ds = *m_cdsECF;
    try {
        if (Editando()) {
            GravaLinha();
            if (m_ativou) {
                m_ativou = false;
                const int ativa = ds.RecNo();
                // The Vendral register is written while the newly activated row is still current.
                criaZovIni();
                // Exactly one active row: every other "A" becomes "I", each
                // stored with its own values.
                for (ds.First(); !ds.Eof(); ds.Next()) {
                    if (ds.RecNo() == ativa
                        || ds.FieldByName(QStringLiteral("IDSITECFIMPF")).AsString() != QLatin1String("A"))
                        continue;
                    // GravaLinha writes from the member fields, so each other row's values are
                    // loaded into them first; otherwise the active row's ECF, serial and model
                    // would be copied onto it.
                    MostraLinha();
                    m_situacao = QStringLiteral("I");
                    ds.Edit();
                    GravaLinha();
                }
                ds.Last();
                MostraLinha();
            }
        }
        // Stores the port chosen with the arrows.
        ds.Edit();
        GravaLinha();
        if (ds.FieldByName(QStringLiteral("IDSITECFIMPF")).AsString() == QLatin1String("A"))
            criaZovIni();
    } catch (const Exception &e) {
        // A failed write leaves no pending edit behind; the error is reported and the screen stays
        // usable.
        if (Editando())
            ds.Cancel();
        ErroArquivo(e.Message());
    }
    // On success or failure the grid is rebuilt from the dataset and the labels and members
    // reloaded from the current row.
    HabilitaEdicao(false);
    AtualizaGrade();
    MostraLinha();
    AtualizaControles();
}

void Tfrmimpresoras::tcbCancelarClick()
{
    if (Editando())
        m_cdsECF->Cancel();
    m_ativou = false;
    // Reloading from the row undoes port or situation changes that were held only in the member
    // fields.
    MostraLinha();
    HabilitaEdicao(false);
    AtualizaControles();
}

void Tfrmimpresoras::tcbSairClick()
{
    close();
}

void Tfrmimpresoras::MudaHorario(bool avisa)
{
    // The message shows only when avisa is set and the change fails; either way the button then
    // shows the state read back.
    if (!Muda_Horario() && avisa)
        TouchMensErro(Msg(QStringLiteral("ERR_HOR_VER")), false);
    m_horVerao = Estado_HorVerao();
    tcbHorVerao->setChecked(m_horVerao);
}

void Tfrmimpresoras::tcbHorVeraoClick()
{
    MudaHorario(true);
}

void Tfrmimpresoras::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    // H switches daylight saving without a message and is used up.
    if (key == Qt::Key_H) {
        MudaHorario(false);
        key = 0;
    }
}

void Tfrmimpresoras::FormClose()
{
    // The form deletes itself after closing, and the destructor then clears the global pointer.
    deleteLater();
}

void ConfigImpressora(bool bloqueiaEcf)
{
    // The form has no parent; boBloqEcf is set before ShowModal so that FormActivate sees it, and
    // the object itself is left for FormClose to delete.
    frmimpresoras = new Tfrmimpresoras();
    boBloqEcf = bloqueiaEcf;
    frmimpresoras->ShowModal();
    frmimpresoras = nullptr;
}
