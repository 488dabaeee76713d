/*
 * Each factory sets the kind tag and stores the payload in one variant, or the item list for an
 * array. The accessors return that payload only when the tag matches, so asking a result for the
 * wrong kind yields an empty value rather than, for example, an error text.
 */
#include "platform/ServerResult.h"

TServerResult TServerResult::Packet(const QByteArray &packet)
{
    TServerResult r;
    r.m_kind = Kind::Packet;
    r.m_value = packet;
    return r;
}

TServerResult TServerResult::Value(const QVariant &value)
{
    TServerResult r;
    r.m_kind = Kind::Value;
    r.m_value = value;
    return r;
}

TServerResult TServerResult::Error(const QString &text)
{
    TServerResult r;
    r.m_kind = Kind::Error;
    r.m_value = text;
    return r;
}

TServerResult TServerResult::Array(const QList<TServerResult> &items)
{
    TServerResult r;
    r.m_kind = Kind::Array;
    r.m_items = items;
    return r;
}

QByteArray TServerResult::AsPacket() const
{
    return m_kind == Kind::Packet ? m_value.toByteArray() : QByteArray();
}

QVariant TServerResult::AsValue() const
{
    return m_kind == Kind::Value ? m_value : QVariant();
}

QString TServerResult::AsString() const
{
    // A value is converted to text, and an error yields its message; packets, arrays and empty
    // results give an empty string.
    return (m_kind == Kind::Value || m_kind == Kind::Error) ? m_value.toString() : QString();
}

QString TServerResult::ErrorText() const
{
    return m_kind == Kind::Error ? m_value.toString() : QString();
}

bool TServerResult::operator==(const TServerResult &o) const
{
    // The payload and the item list are both compared, so two arrays are equal only when their
    // items match in order.
    return m_kind == o.m_kind && m_value == o.m_value && m_items == o.m_items;
}
