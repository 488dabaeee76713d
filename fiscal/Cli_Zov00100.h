// Printer register screen "Configurar Impressora Fiscal": browses the till's
// register of fiscal printers ("vqx" + till + branch + ".cds"), changes the
// port of a row, makes a row the active one (which rewrites "Vendral.cds")
// and switches the printer's daylight-saving time.
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"

#include <QString>
#include <memory>

class QLabel;
class QTableWidget;
class TClientDataSet;
class TTouchButton;

class Tfrmimpresoras : public TForm
{
    Q_OBJECT
public:
    explicit Tfrmimpresoras(QWidget *parent = nullptr);
    ~Tfrmimpresoras() override;

    QString Msg(const QString &key) const;
    // Folder of the first "vqx" file of `pasta` ("" when none).
    static QString RetornaEcf(const QString &pasta);
    // Writes the current register row into "Vendral.cds".
    void criaZovIni();

    // Operator actions (the buttons call these).
    void tcbAnteriorClick();
    void tcbProximoClick();
    void tcbPortaAntClick();
    void tcbPortaProxClick();
    void tcbAtivoClick();
    void tcbHorVeraoClick();
    void tcbConfirmarClick();
    void tcbCancelarClick();
    void tcbSairClick();

    TClientDataSet &cdsECF() { return *m_cdsECF; }
    int PosicaoPorta() const { return m_posPorta; }
    // Writes done since the screen opened, of the register and of "Vendral.cds".
    int GravacoesRegistro() const { return m_gravRegistro; }
    int GravacoesVendral() const { return m_gravVendral; }

    QLabel *lblFilial;
    QLabel *lblCaixa;
    QLabel *lblPasta;
    QLabel *lblModelo;
    QLabel *lblEcf;
    QLabel *lblSerie;
    QLabel *lblPorta;
    QTableWidget *grdEcf;
    TTouchButton *tcbAnterior;
    TTouchButton *tcbProximo;
    TTouchButton *tcbModeloAnt;
    TTouchButton *tcbModeloProx;
    TTouchButton *tcbEcf;
    TTouchButton *tcbSerie;
    TTouchButton *tcbPortaAnt;
    TTouchButton *tcbPortaProx;
    TTouchButton *tcbAtivo;
    TTouchButton *tcbHorVerao;
    TTouchButton *tcbConfirmar;
    TTouchButton *tcbCancelar;
    TTouchButton *tcbSair;

protected:
    void FormActivate() override;
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormClose() override;

private:
    void MostraLinha();
    void AtualizaGrade();
    void AtualizaControles();
    void HabilitaEdicao(bool on);
    void GravaLinha();
    void SalvaRegistro();
    void MudaHorario(bool avisa);
    bool Editando() const;
    void ErroArquivo(const QString &texto);

    TMessages msgPadrao;
    std::unique_ptr<TClientDataSet> m_cdsECF;
    QString m_pasta;
    bool m_primeira = true;
    QString m_filial, m_caixa, m_arquivo;
    int m_modelo = 0;
    QString m_ecf, m_serie, m_situacao;
    int m_posPorta = 0;
    bool m_horVerao = false;
    bool m_ativou = false;
    bool m_andando = false;
    int m_gravRegistro = 0;
    int m_gravVendral = 0;
};

extern bool boBloqEcf;
extern Tfrmimpresoras *frmimpresoras;

// Opens the screen modally; `bloqueiaEcf` keeps it from asking the printer
// until the operator uses the daylight-saving button.
void ConfigImpressora(bool bloqueiaEcf);

// Model names by number (0 to 19), and the port list (0 "Nenhuma" to 22).
extern const QStringList TipoImpFis;
extern const QStringList PortasRegistro;
