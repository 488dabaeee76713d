/*
 * Shows a modal month calendar of 42 touch buttons and returns the picked date as text.
 * TouchCalendar stores the colours in unit globals before building the form, since the constructor
 * reads them; on activation the form shows today's month, the arrow buttons move the shown date by
 * 30 days, and each move refills the grid through MostraData and PreencheMes. A day tap or Enter
 * writes the date into stRetorno and closes with mrOk; Escape leaves it empty. m_datas keeps the
 * date behind each button, invalid for unused ones.
 */
#include "common/Cli_rev00008.h"

#include "platform/Formatting.h"
#include "runtime/TouchControls.h"

#include <QLabel>

namespace Cli_rev00008 {
TfrmTouchCalendar *frmTouchCalendar = nullptr;
bool boTouchCriado = false;
QString stRetorno;
QString stFundo;
TColor inCor8_1 = 0, inCor8_2 = 0;
std::function<QDate()> HojeCalendario;
}  // namespace Cli_rev00008
using namespace Cli_rev00008;

namespace {
// Each day cell is 65 by 56 px; the grid's first cell sits at x 5, y 96.
constexpr int kW = 65, kH = 56;
constexpr int kX = 5, kY = 96;

QDate Hoje() { return HojeCalendario ? HojeCalendario() : QDate::currentDate(); }
} // namespace

TfrmTouchCalendar::TfrmTouchCalendar() : TForm(nullptr)
{
    setObjectName(QStringLiteral("frmTouchCalendar"));
    SetDesignSize(473, 459);
    setKeyPreview(true);
    m_cor1 = ToQColor(inCor8_1);
    m_cor2 = ToQColor(inCor8_2);

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 473, 459);
    blsFundo->SetBrushColor(m_cor1);
    panMes = new TBlendedShape(this, QStringLiteral("panMes"));
    panMes->setGeometry(4, 4, 465, 60);
    panMes->SetBrushColor(m_cor2);
    panDias = new TBlendedShape(this, QStringLiteral("panDias"));
    panDias->setGeometry(2, 68, 469, 389);
    panDias->SetBrushColor(m_cor2);

    sbtAnterior = new TBlendedButton(this, QStringLiteral("sbtAnterior"));
    sbtAnterior->SetCaption(QStringLiteral("<<"));
    sbtAnterior->setGeometry(10, 8, 70, 52);
    sbtPosterior = new TBlendedButton(this, QStringLiteral("sbtPosterior"));
    sbtPosterior->SetCaption(QStringLiteral(">>"));
    sbtPosterior->setGeometry(393, 8, 70, 52);
    for (TBlendedButton *b : {sbtAnterior, sbtPosterior})
        b->SetBrushColor(m_cor1);

    lblData = new QLabel(this);
    lblData->setObjectName(QStringLiteral("lblData"));
    lblData->setGeometry(84, 8, 305, 52);
    lblData->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(27);
    f.setBold(true);
    lblData->setFont(f);
    QPalette pal = lblData->palette();
    pal.setColor(QPalette::WindowText, ToQColor(clNavy));
    lblData->setPalette(pal);

    static const char *const semana[7] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    QFont fs(QStringLiteral("Tahoma"));
    fs.setPixelSize(14);
    fs.setBold(true);
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(QString::fromUtf8(semana[i]), this);
        l->setObjectName(QStringLiteral("lblSemana%1").arg(i + 1));
        l->setGeometry(kX + i * (kW + 1), 72, kW, 20);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(fs);
        l->setPalette(pal);
    }
    QFont fd(QStringLiteral("Tahoma"));
    fd.setPixelSize(20);
    fd.setBold(true);
    for (int i = 0; i < 42; ++i) {
        auto *b = new TBlendedButton(this, QStringLiteral("sbtD%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Button i sits in column i % 7 and row i / 7, 66 px and 59 px apart: i = 10 is column 3,
        // row 1, at x 203, y 155.
        b->setGeometry(kX + (i % 7) * (kW + 1), kY + (i / 7) * (kH + 3), kW, kH);
        b->setFont(fd);
        // Each button captures its own index, so one handler serves all 42.
        connect(b, &QAbstractButton::clicked, this, [this, i] { DiaClick(i); });
        m_dias[i] = b;
    }
    connect(sbtAnterior, &QAbstractButton::clicked, this, &TfrmTouchCalendar::sbtAnteriorClick);
    connect(sbtPosterior, &QAbstractButton::clicked, this, &TfrmTouchCalendar::sbtPosteriorClick);
    SetRoundedRegion(40, 40);
}

TfrmTouchCalendar::~TfrmTouchCalendar() = default;

void TfrmTouchCalendar::PreencheMes(const QDate &data)
{
    // Every button is first blanked and disabled, so cells left over from a longer month never
    // stay clickable.
    for (int i = 0; i < 42; ++i) {
        m_dias[i]->SetCaption(QString());
        m_datas[i] = QDate();
        m_dias[i]->setEnabled(false);
        m_dias[i]->SetBrushColor(m_cor2);
        m_dias[i]->SetAccentColor(m_cor2);
    }
    const QDate primeiro(data.year(), data.month(), 1);
    // Sunday first: 0 for Sunday .. 6 for Saturday.
    int botao = primeiro.dayOfWeek() % 7;
    // Qt counts Monday 1 to Sunday 7, so % 7 turns Sunday into 0: a month starting on a Wednesday
    // (3) begins at button 3. Six rows always suffice; a 31-day month starting on Saturday ends at
    // button 36.
    for (QDate d = primeiro; d.month() == data.month() && botao < 42; d = d.addDays(1), ++botao) {
        m_dias[botao]->setEnabled(true);
        m_dias[botao]->SetCaption(QString::number(d.day()));
        m_datas[botao] = d;
        // Only the day of the shown date gets colour 1.
        if (d == data)
            m_dias[botao]->SetBrushColor(m_cor1);
    }
}

void TfrmTouchCalendar::MostraData(const QDate &data)
{
    m_data = data;
    lblData->setText(DateToStr(data));
    PreencheMes(data);
}

void TfrmTouchCalendar::FormActivate()
{
    // Runs on every activation, so the calendar always comes up on today's month.
    MostraData(Hoje());
}

void TfrmTouchCalendar::sbtAnteriorClick()
{
    // A step of 30 days, not a calendar month: from the 15th of a 31-day month, forward lands on
    // the 14th of the next, and that day becomes the highlighted one.
    MostraData(m_data.addDays(-30));
}

void TfrmTouchCalendar::sbtPosteriorClick()
{
    MostraData(m_data.addDays(30));
}

void TfrmTouchCalendar::DiaClick(int indice)
{
    // Blank buttons carry an invalid date and are ignored.
    if (indice < 0 || indice >= 42 || !m_datas[indice].isValid())
        return;
    lblData->setText(DateToStr(m_datas[indice]));
    stRetorno = lblData->text();
    setModalResult(mrOk);
}

void TfrmTouchCalendar::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter takes the shown date, the last one reached with the arrows or today.
        stRetorno = lblData->text();
        setModalResult(mrOk);
    } else if (key == Qt::Key_Escape) {
        stRetorno.clear();
        setModalResult(mrCancel);
    } else {
        // Other keys keep their code so normal handling still sees them.
        return;
    }
    key = 0;
}

void TfrmTouchCalendar::FormClose()
{
    boTouchCriado = false;
}

QString TouchCalendar(const QString &fundo, TColor cor1, TColor cor2)
{
    stFundo = fundo;
    // The constructor reads inCor8_1 and inCor8_2, so they must be set before dlg is built.
    inCor8_1 = cor1;
    inCor8_2 = cor2;
    stRetorno.clear();
    TfrmTouchCalendar dlg;
    frmTouchCalendar = &dlg;
    // True only while the dialog is up; FormClose also resets it.
    boTouchCriado = true;
    dlg.ShowModal();
    frmTouchCalendar = nullptr;
    boTouchCriado = false;
    return stRetorno;
}
