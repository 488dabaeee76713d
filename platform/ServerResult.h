// The one result of every server call: a data packet, a value, empty for
// success, an error text, or an array of these. Errors carry their own tag,
// so an error text can never pass for a value of the expected length.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class TServerResult
{
public:
    enum class Kind { Empty, Packet, Value, Error, Array };

    TServerResult() = default;  // empty: success
    static TServerResult Ok() { return {}; }
    static TServerResult Packet(const QByteArray &packet);
    static TServerResult Value(const QVariant &value);
    static TServerResult Error(const QString &text);
    static TServerResult Array(const QList<TServerResult> &items);

    Kind kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsPacket() const { return m_kind == Kind::Packet; }
    bool IsValue() const { return m_kind == Kind::Value; }
    bool IsError() const { return m_kind == Kind::Error; }
    bool IsArray() const { return m_kind == Kind::Array; }

    QByteArray AsPacket() const;          // empty unless a packet
    QVariant AsValue() const;             // the value; null otherwise
    QString AsString() const;             // a value as text, an error's text, "" otherwise
    QString ErrorText() const;            // "" unless an error
    const QList<TServerResult> &Items() const { return m_items; }
    int Count() const { return int(m_items.size()); }
    const TServerResult &operator[](int i) const { return m_items.at(i); }

    bool operator==(const TServerResult &o) const;

private:
    Kind m_kind = Kind::Empty;
    QVariant m_value;          // packet (QByteArray), value, or error text
    QList<TServerResult> m_items;
};
