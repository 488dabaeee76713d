// Please-wait panel: a small modeless window with an animation and a message
// while the main thread works (it stays live only as far as the caller
// processes events).
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"

#include <QString>
#include <memory>

class QLabel;
class QTimer;
class TBlendedShape;

// The file-copy animation: a sheet flying between two folders; it runs
// frames 0 to 34 and starts over.
class TAnimate : public QWidget
{
    Q_OBJECT
public:
    explicit TAnimate(QWidget *parent = nullptr);
    ~TAnimate() override;
    void SetActive(bool on);
    bool Active() const;
    int Frame() const { return m_frame; }
    void SetColor(const QColor &color);
    static constexpr int StopFrame = 34;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_frame = 0;
    QColor m_color;
};

class TfrmProcesso : public TForm
{
    Q_OBJECT
public:
    TfrmProcesso(TColor cor1, TColor cor2);
    ~TfrmProcesso() override;
    QString Msg(const QString &key) const;

    TBlendedShape *blsFundo;   // outer shape, colour 1
    TBlendedShape *blsBorda;   // inner shape, colour 2
    QWidget *panAvi;           // frame of the animation, colour 2
    TAnimate *aviProc;
    QLabel *lblProcesso;

private:
    TMessages msgPadrao;
};

extern TfrmProcesso *frmProcesso;
extern TColor inCor00010_1;
extern TColor inCor00010_2;

// Shows the panel with the message (the standard text when it is blank) and
// returns at once. The owner is accepted and not used. The colours of the
// first call stay for the life of the panel.
void AtivaProcesso(QWidget *owner, const QString &mensagem, TColor cor1, TColor cor2);
// Hides the panel; it stays created for the next call.
void DesativaProceso();
