// Message catalogue: every text a form, a data module or a driver shows or
// prints is looked up by key. A catalogue is UTF-8 text, one "key|text" a
// line; a blank line, a line without "|" and a line starting with "#" are
// skipped. Keys match regardless of case; the first line of a repeated key
// wins; a missing key gives an empty text (callers test for it). Texts are
// taken as written, blanks included; "%s" placeholders are left to callers.
//
//   TMessages msgPadrao{"Gpe00005"};   // the compiled-in ":/msg/Gpe00005.msg"
//   msgPadrao.Msg("Senha_NCad");
//
// Named catalogues are parsed once per process and shared between copies.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

namespace Tec_msg {

class TMessages
{
public:
    TMessages();                              // empty
    explicit TMessages(const QString &name);  // the catalogue ":/msg/<name>.msg"
    explicit TMessages(const char *name) : TMessages(QString::fromUtf8(name)) {}

    static TMessages FromText(const QString &text);
    static TMessages FromFile(const QString &path);

    QString Msg(const QString &key) const;
    bool Contains(const QString &key) const;
    int Count() const;
    const QString &Name() const { return m_name; }

    // Adds the lines of `text` after the ones already there (earlier keys win).
    void AddText(const QString &text);

private:
    using Table = QHash<QString, QString>;
    QString m_name;
    std::shared_ptr<const Table> m_table;
};

}  // namespace Tec_msg

using Tec_msg::TMessages;
