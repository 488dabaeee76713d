/*
 * Paints the touch screens' controls itself: a rounded filled shape, and a family of focusless
 * buttons sharing one base that draws a gradient face, a frame, an optional glyph and a caption.
 * The face colour is chosen from pressed or latched, hover and enabled state, and the caption
 * colour is darkened against that face until it is readable. Subclasses change only the shown
 * text, as product buttons do to add a price line, or turn on word wrap. A click can be turned
 * into a character posted to the enclosing form.
 */
#include "runtime/TouchControls.h"

#include <cmath>

#include "platform/Formatting.h"
#include "platform/Forms.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
// Rounded corners proportional to the control, as on the touch screens.
qreal CornerRadius(const QRectF &r)
{
    // A quarter of the shorter side, capped at 12: a 100x50 button gets 12, a 40x30 one gets 7.5.
    return std::min<qreal>(12.0, std::min(r.width(), r.height()) / 4.0);
}

// Removes accelerator marks: "&Ok" becomes "Ok" and "A&&B" becomes "A&B". CR LF and lone CR become
// LF, so captions break lines the same way whatever their source.
QString StripAccelerators(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += caption[i];
    }
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}
} // namespace

TBlendedShape::TBlendedShape(QWidget *parent, const QString &name) : QWidget(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
}

void TBlendedShape::SetBrushColor(const QColor &color)
{
    m_brush = color;
    update();
}

void TBlendedShape::SetPenColor(const QColor &color)
{
    m_pen = color;
    update();
}

void TBlendedShape::SetRounded(bool rounded)
{
    m_rounded = rounded;
    update();
}

void TBlendedShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel inset keeps the antialiased one-pixel outline inside the widget instead of
    // clipped at its edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An invalid (unset) pen colour draws no outline at all.
    p.setPen(m_pen.isValid() ? QPen(m_pen) : Qt::NoPen);
    p.setBrush(m_brush);
    if (m_rounded)
        p.drawRoundedRect(r, CornerRadius(r) * 1.5, CornerRadius(r) * 1.5);
    else
        p.drawRect(r);
}

TTouchButtonBase::TTouchButtonBase(QWidget *parent, const QString &name) : QAbstractButton(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Every touch button starts in bold 15-pixel Tahoma; setFont afterwards overrides it.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(15);
    f.setBold(true);
    setFont(f);
    // Every click goes through SendTag, which does nothing unless tag sending is on.
    connect(this, &QAbstractButton::clicked, this, &TTouchButtonBase::SendTag);
}

void TTouchButtonBase::SetBrushColor(const QColor &color) { m_brush = color; update(); }
void TTouchButtonBase::SetAccentColor(const QColor &color) { m_accent = color; update(); }
void TTouchButtonBase::SetHoverColor(const QColor &color) { m_hover = color; update(); }
void TTouchButtonBase::SetFontColor(const QColor &color) { m_fontColor = color; update(); }
void TTouchButtonBase::SetGlyph(const QPixmap &glyph) { m_glyph = glyph; update(); }
void TTouchButtonBase::SetWordWrap(bool on) { m_wordWrap = on; update(); }

void TTouchButtonBase::SetDown(bool down)
{
    m_latched = down;
    update();
}

void TTouchButtonBase::SendTag()
{
    if (!m_sendTag)
        return;
    // Only a top window that is a TForm receives the tag, as the character whose code is the tag;
    // in any other window the click posts nothing.
    if (auto *form = qobject_cast<TForm *>(window()))
        form->PostChar(QChar(m_tag));
}

QString TTouchButtonBase::FaceText() const
{
    return StripAccelerators(text());
}

QSize TTouchButtonBase::sizeHint() const
{
    // Large enough for a finger.
    const QFontMetrics fm(font());
    const QSize text = fm.size(0, FaceText());
    // Text size plus padding, with the glyph and a gap added, but never under 75x50: a 40x18
    // caption without glyph gives 75x50.
    return QSize(std::max(75, text.width() + 24 + (m_glyph.isNull() ? 0 : m_glyph.width() + 6)),
                 std::max(50, text.height() + 16));
}

void TTouchButtonBase::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TTouchButtonBase::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

namespace {

double Luminance(const QColor &c)
{
    // Converts each sRGB channel to linear light before weighting it, giving relative luminance
    // from 0 (black) to 1 (white).
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Ratio from 1 (same luminance) to 21 (black on white), whichever colour is lighter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Some schemes give captions nearly the colour of the face (orange on orange):
// keep the hue but darken it until a caption can be read on the till's screen.
QColor ReadableOn(const QColor &text, const QColor &face)
{
    QColor c = text;
    // At most eight darkenings by a factor of 1.35, stopping as soon as the contrast reaches 3.5;
    // a colour still below 3.5 after eight steps is used as it is.
    for (int i = 0; i < 8 && Contrast(c, face) < 3.5; ++i)
        c = c.darker(135);
    return c;
}

void TTouchButtonBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor face = m_brush;
    // A pressed or latched button shows the accent colour, or the face darkened by 15% when no
    // distinct accent is set. Hover applies only when not down and a hover colour is set.
    if (isDown() || m_latched)
        face = m_accent != m_brush ? m_accent : m_brush.darker(115);
    else if (m_hovered && m_hover.isValid())
        face = m_hover;
    // Disabled buttons are lightened after the state colour is chosen, so a latched disabled
    // button still looks latched.
    if (!isEnabled())
        face = face.lighter(110);

    // A vertical gradient, lighter at the top and darker at the bottom, gives the face its relief.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(112));
    g.setColorAt(1, face.darker(108));
    p.setBrush(g);
    // The accent colour frames the face, so an accented button stands out.
    p.setPen(QPen(m_accent != m_brush ? m_accent.darker(120) : face.darker(140), 2));
    p.drawRoundedRect(r, CornerRadius(r), CornerRadius(r));

    // Caption and glyph area, inset from the frame.
    QRect content = rect().adjusted(6, 4, -6, -4);
    if (!m_glyph.isNull()) {
        // The glyph sits at the left, centred vertically, and the caption area starts 4 pixels
        // past it.
        const QPixmap glyph = m_glyph;
        const int gy = content.top() + (content.height() - glyph.height()) / 2;
        p.drawPixmap(content.left(), gy, glyph);
        content.setLeft(content.left() + glyph.width() + 4);
    }
    // Disabled captions are a fixed grey, whatever the font colour.
    p.setPen(isEnabled() ? ReadableOn(m_fontColor, face) : QColor(128, 128, 128));
    p.setFont(font());
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(content, flags, FaceText());
}

TBlendedProdButton::TBlendedProdButton(QWidget *parent, const QString &name)
    : TTouchButtonBase(parent, name)
{
    // Word wrap is on so long product names fill the lines above the price.
    SetWordWrap(true);
}

void TBlendedProdButton::SetPreco(double price)
{
    m_price = price;
    // Shown with digit grouping and two decimals.
    m_priceText = FormatFloat(QStringLiteral("#,##0.00"), price);
    update();
}

void TBlendedProdButton::SetPreco(const QString &priceText)
{
    // Text that is not a number gives a price of 0, yet the text is still shown as given.
    m_price = StrToFloatDef(priceText.trimmed(), 0.0);
    m_priceText = priceText.trimmed();
    update();
}

QString TBlendedProdButton::FaceText() const
{
    const QString caption = TTouchButtonBase::FaceText();
    // sizeHint also calls this override, so a product button is sized for both lines.
    return m_priceText.isEmpty() ? caption : caption + u'\n' + m_priceText;
}

TTouchButton::TTouchButton(QWidget *parent, const QString &name, const QString &caption,
                           const QRect &place)
    : TTouchButtonBase(parent, name)
{
    // The caption is set before the geometry, so the given place wins over any size the caption
    // suggests.
    setText(caption);
    setGeometry(place);
}

TdxfColorButton::TdxfColorButton(QWidget *parent, const QString &name)
    : TTouchButtonBase(parent, name)
{
    // Word wrap is on so captions can spread over several lines besides explicit breaks.
    SetWordWrap(true);
}
