// Touch controls of the screens: rounded shapes and large touch buttons with
// a face (brush) colour, an accent colour, caption, glyph and down state.
// Object names are the component names the screens look controls up by.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QWidget>

// Rounded filled shape with a brush colour (panels and backgrounds).
// The caption colour, darkened as needed to stay readable on the face colour.
QColor ReadableOn(const QColor &text, const QColor &face);

class TBlendedShape : public QWidget
{
    Q_OBJECT
public:
    explicit TBlendedShape(QWidget *parent = nullptr, const QString &name = QString());
    void SetBrushColor(const QColor &color);
    QColor BrushColor() const { return m_brush; }
    void SetPenColor(const QColor &color);
    void SetRounded(bool rounded);
    bool Rounded() const { return m_rounded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush = QColor(238, 238, 238);
    QColor m_pen;
    bool m_rounded = true;
};

// Common base of the touch buttons. They never take the keyboard focus, so
// the form keeps handling keys. With SetSendTagAsKey the click types the
// button's tag (a character code) to its form, the way keypads work.
class TTouchButtonBase : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TTouchButtonBase(QWidget *parent = nullptr, const QString &name = QString());

    void SetCaption(const QString &caption) { setText(caption); }
    QString Caption() const { return text(); }
    void SetBrushColor(const QColor &color);
    QColor BrushColor() const { return m_brush; }
    void SetAccentColor(const QColor &color);
    QColor AccentColor() const { return m_accent; }
    void SetHoverColor(const QColor &color);
    QColor HoverColor() const { return m_hover; }
    void SetFontColor(const QColor &color);
    QColor FontColor() const { return m_fontColor; }
    void SetGlyph(const QPixmap &glyph);
    QPixmap Glyph() const { return m_glyph; }
    // Latched "down" state of toggle buttons.
    void SetDown(bool down);
    bool Down() const { return m_latched; }
    void SetTag(int tag) { m_tag = tag; }
    int Tag() const { return m_tag; }
    void SetSendTagAsKey(bool on) { m_sendTag = on; }
    bool SendTagAsKey() const { return m_sendTag; }
    void SetWordWrap(bool on);
    bool WordWrap() const { return m_wordWrap; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Text shown on the face: the caption without its accelerator marks.
    virtual QString FaceText() const;

private:
    void SendTag();

    QColor m_brush = QColor(238, 238, 238);
    QColor m_accent = QColor(238, 238, 238);
    QColor m_hover;
    QColor m_fontColor = QColor(0, 0, 128);
    QPixmap m_glyph;
    bool m_latched = false;
    bool m_hovered = false;
    bool m_sendTag = false;
    bool m_wordWrap = false;
    int m_tag = 0;
};

class TBlendedButton : public TTouchButtonBase
{
    Q_OBJECT
public:
    using TTouchButtonBase::TTouchButtonBase;
};

// Touch button with a glyph beside the caption.
class TBlendedBitBtn : public TTouchButtonBase
{
    Q_OBJECT
public:
    using TTouchButtonBase::TTouchButtonBase;
};

// Product button: the product's caption with its price on a second line.
class TBlendedProdButton : public TTouchButtonBase
{
    Q_OBJECT
public:
    explicit TBlendedProdButton(QWidget *parent = nullptr, const QString &name = QString());
    void SetPreco(double price);
    void SetPreco(const QString &priceText);
    double Preco() const { return m_price; }
    QString PrecoTexto() const { return m_priceText; }

protected:
    QString FaceText() const override;

private:
    double m_price = 0.0;
    QString m_priceText;
};

// Touch button made at run time, placed and captioned by its creator.
class TTouchButton : public TTouchButtonBase
{
    Q_OBJECT
public:
    using TTouchButtonBase::TTouchButtonBase;
    TTouchButton(QWidget *parent, const QString &name, const QString &caption, const QRect &place);
};

// Colour button with a caption of several lines (breaks and word wrap).
class TdxfColorButton : public TTouchButtonBase
{
    Q_OBJECT
public:
    explicit TdxfColorButton(QWidget *parent = nullptr, const QString &name = QString());
};
