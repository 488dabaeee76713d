/*
 * Keeps one please-wait window for the whole program: AtivaProcesso builds it on first use, sets
 * the message, starts the animation and pumps events once so it paints before the caller goes back
 * to work; DesativaProceso stops the animation and hides it. TAnimate draws its picture itself, a
 * timer stepping a frame counter that paintEvent turns into a position. The window is never
 * deleted here, so frmProcesso stays valid between calls.
 */
#include "common/Cli_rev00010.h"

#include "platform/Application.h"
#include "runtime/Tec_msg.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>

TfrmProcesso *frmProcesso = nullptr;
TColor inCor00010_1 = 0;
TColor inCor00010_2 = 0;

TAnimate::TAnimate(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // At 50 ms per frame the 35 frames, 0 to 34, take 1.75 s before the counter wraps to 0.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = m_frame >= StopFrame ? 0 : m_frame + 1;
        update();
    });
}

TAnimate::~TAnimate() = default;

void TAnimate::SetActive(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool TAnimate::Active() const
{
    return m_timer->isActive();
}

void TAnimate::SetColor(const QColor &color)
{
    m_color = color;
    update();
}

void TAnimate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An unset colour leaves the background unpainted.
    if (m_color.isValid())
        p.fillRect(rect(), m_color);
    const int w = width(), h = height();
    auto pasta = [&](int x) {
        p.setPen(QColor(120, 90, 0));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(x, h / 2 - 8, 40, 28);
        p.drawRect(x, h / 2 - 14, 16, 6);
    };
    pasta(10);
    pasta(w - 50);
    // The sheet flies from the left folder to the right one along an arc.
    const double t = double(m_frame) / StopFrame;
    // t runs from 0 to 1, so the sheet travels from x 30 to w - 50: in the 300 px frame from 30 to
    // 250, with the sine lifting it 24 px at mid-flight, frame 17.
    const double x = 30 + t * (w - 80);
    const double y = h / 2 - 14 - 24 * std::sin(t * 3.14159265);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x, y, 16, 20));
}

TfrmProcesso::TfrmProcesso(TColor cor1, TColor cor2)
    : TForm(nullptr), msgPadrao(QStringLiteral("Cli_rev00010"))
{
    setObjectName(QStringLiteral("frmProcesso"));
    SetDesignSize(432, 198);
    // Stays on top so the panel remains visible over the window doing the work.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Trad(this);

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 432, 198);
    blsBorda = new TBlendedShape(this, QStringLiteral("blsBorda"));
    blsBorda->setGeometry(8, 8, 416, 182);
    panAvi = new QWidget(this);
    panAvi->setObjectName(QStringLiteral("panAvi"));
    panAvi->setGeometry(66, 16, 300, 70);
    panAvi->setAutoFillBackground(true);
    aviProc = new TAnimate(panAvi);
    aviProc->setObjectName(QStringLiteral("aviProc"));
    aviProc->setGeometry(0, 0, 300, 70);

    lblProcesso = new QLabel(this);
    lblProcesso->setObjectName(QStringLiteral("lblProcesso"));
    lblProcesso->setGeometry(20, 96, 392, 84);
    lblProcesso->setWordWrap(true);
    lblProcesso->setAlignment(Qt::AlignCenter);
    lblProcesso->setTextFormat(Qt::PlainText);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(15);
    fonte.setBold(true);
    lblProcesso->setFont(fonte);
    QPalette pl = lblProcesso->palette();
    pl.setColor(QPalette::WindowText, ToQColor(clNavy));
    lblProcesso->setPalette(pl);

    blsFundo->SetBrushColor(ToQColor(cor1));
    blsBorda->SetBrushColor(ToQColor(cor2));
    QPalette pa = panAvi->palette();
    pa.setColor(QPalette::Window, ToQColor(cor2));
    panAvi->setPalette(pa);
    aviProc->SetColor(ToQColor(cor2));
    SetRoundedRegion(40, 40);
}

TfrmProcesso::~TfrmProcesso() = default;

QString TfrmProcesso::Msg(const QString &key) const
{
    return msgPadrao.Msg(key);
}

void AtivaProcesso(QWidget *, const QString &mensagem, TColor cor1, TColor cor2)
{
    inCor00010_1 = cor1;
    inCor00010_2 = cor2;
    // Colours take effect only when the panel is first built; later calls just record them in the
    // globals.
    if (!frmProcesso)
        frmProcesso = new TfrmProcesso(cor1, cor2);
    frmProcesso->setWindowIcon(QApplication::windowIcon());
    // A blank or whitespace-only message shows the standard ProcPDR text.
    frmProcesso->lblProcesso->setText(mensagem.trimmed().isEmpty()
                                          ? frmProcesso->Msg(QStringLiteral("ProcPDR"))
                                          : mensagem);
    frmProcesso->aviProc->SetActive(true);
    frmProcesso->show();
    frmProcesso->raise();
    // repaint paints at once, and ProcessMessages lets the window system show the panel before the
    // caller blocks.
    frmProcesso->repaint();
    ProcessMessages();
}

void DesativaProceso()
{
    if (!frmProcesso)
        return;
    // Stopping the timer keeps a hidden panel from repainting; close hides it while the object and
    // frmProcesso stay for the next call.
    frmProcesso->aviProc->SetActive(false);
    frmProcesso->close();
}
