// Touch calendar: a month of touch buttons that starts at today's month,
// moves 30 days back and forth and gives back the chosen date as text.
#pragma once

#include "platform/Forms.h"

#include <QDate>
#include <QString>
#include <functional>

class QLabel;
class TBlendedButton;
class TBlendedShape;

class TfrmTouchCalendar : public TForm
{
    Q_OBJECT
public:
    TfrmTouchCalendar();
    ~TfrmTouchCalendar() override;

    // Fills the month of `data`, the button of that day highlighted.
    void PreencheMes(const QDate &data);
    void sbtAnteriorClick();
    void sbtPosteriorClick();
    void DiaClick(int indice);  // 0..41

    QDate DataMostrada() const { return m_data; }
    QDate DataDoBotao(int indice) const { return m_datas[indice]; }
    TBlendedButton *Dia(int indice) const { return m_dias[indice]; }

    QLabel *lblData;
    TBlendedButton *sbtAnterior;
    TBlendedButton *sbtPosterior;
    TBlendedShape *blsFundo;
    TBlendedShape *panMes;
    TBlendedShape *panDias;

protected:
    void FormActivate() override;
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormClose() override;

private:
    void MostraData(const QDate &data);
    QDate m_data;
    QDate m_datas[42];
    TBlendedButton *m_dias[42];
    QColor m_cor1, m_cor2;
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_rev00008 {
// Unit state.
extern TfrmTouchCalendar *frmTouchCalendar;
extern bool boTouchCriado;
extern QString stRetorno;
extern QString stFundo;
extern TColor inCor8_1, inCor8_2;
// Today's date as the calendar sees it (tests set a fixed day; empty: the clock).
extern std::function<QDate()> HojeCalendario;
}  // namespace Cli_rev00008


// The chosen date in the short date format; empty when left with Escape.
QString TouchCalendar(const QString &fundo, TColor cor1, TColor cor2);
