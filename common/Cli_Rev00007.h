// Search grid: a full-screen touch dialog over a data set with a filter line
// typed on an on-screen or real keyboard. Each character narrows the list to
// the rows whose sort column begins with the typed text; a column title tap
// changes the sort column; Enter takes the current row, Sair gives up. The
// data set is left on the chosen row.
#pragma once

#include "common/TecladoTouch.h"
#include "platform/Forms.h"

#include <QString>

class QLineEdit;
class QTableView;
class TBlendedButton;
class TBlendedShape;
class TClientDataSet;
class TGradePesquisaModel;

class TfrmPesquisa : public TForm
{
    Q_OBJECT
public:
    explicit TfrmPesquisa(TClientDataSet *dataSet);
    ~TfrmPesquisa() override;

    // Prepares the data set: optional clearing of its filter, one index per
    // visible field, the base filter and the initial sort column.
    void Prepara(bool limpaFiltro);

    bool Escolhido() const { return m_escolhido; }
    QString CampoOrdem() const { return m_campo; }
    QString FiltroBase() const { return m_filtroBase; }
    int TamanhoMaximo() const { return m_tamanho; }
    bool Shift() const { return m_caixa.Shift(); }
    bool CapsLock() const { return m_caixa.CapsLock(); }

    // Operator actions.
    void sbtShiftClick();
    void sbtCapsLockClick();
    void sbtEnterClick();
    void sbtSairClick();
    void sbtPrimeiroClick();
    void sbtRolarCimaClick();
    void sbtRolarBaixoClick();
    void sbtUltimoClick();
    void sbtVoltarClick();
    void sbtAvancarClick();
    void TituloClick(int coluna);

    QLineEdit *edtFiltro;
    QTableView *dbgPesquisa;
    TBlendedShape *blsFundo;
    TBlendedShape *panPesquisa;
    TBlendedShape *panGrid;
    TBlendedShape *panTeclado;
    TBlendedButton *sbtEnter;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;
    void FormClose() override;

private:
    void AplicaFiltro();      // base filter narrowed by the typed line
    void AplicaFiltroBase();
    void AtualizaEnter();
    void EscolheColuna(int coluna);

    TClientDataSet *m_ds;
    TGradePesquisaModel *m_modelo = nullptr;
    bool m_escolhido = false;
    TecladoTouch::TMaiusculas m_caixa{this};
    QString m_filtroBase;
    QString m_campo;
    int m_tamanho = 0;  // 0: no limit
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_Rev00007 {
extern TfrmPesquisa *frmPesquisa;
extern QString stImg00500;
extern QString stFilter;
extern TColor inCor00007_1, inCor00007_2, inCor00007_3, inCor00007_5;
// Column cursor of the column keys; back to 0 whenever the dialog closes.
extern int inAndaCampo;
}  // namespace Cli_Rev00007

// Shows the search grid over the data set; true when a row was taken with
// Enter. limpaFiltro "S" shows the whole data set, "N" or empty keeps its
// filter. Colours: cor1 (fixed cells, borders, keys), cor2 (panels), cor3
// (kept), cor4 (the Enter key). After Enter the data set stays narrowed to
// the typed text and on the chosen row; after Sair its filter is the one it
// had when the dialog opened.
bool Pesquisa(TClientDataSet *dataSet, const QString &imagem, const QString &limpaFiltro, TColor cor1,
              TColor cor2, TColor cor3, TColor cor4);

QString Condicao(bool condicao, const QString &verdadeiro, const QString &falso);
// Types the text to the open search grid (as characters, or as key-downs of
// each character's code), then an Enter key-down when asked.
void PostText(const QString &texto, bool enterDepois, bool comoCaracteres);
