// Filter text of a client data set, parsed once into a tree and evaluated per
// row. Grammar (keywords in any case, blanks around them optional):
//   expr    := or
//   or      := and { OR and }
//   and     := not { AND not }
//   not     := NOT not | cmp
//   cmp     := operand ( (=|<>|!=|<|>|<=|>=) operand
//                      | [NOT] LIKE operand
//                      | [NOT] IN ( operand {, operand} )
//                      | IS [NOT] NULL )?
//            | ( expr )
//   operand := 'text' ('' for a quote) | number | TRUE | FALSE | NULL
//            | field | [field name] | UPPER(operand) | LOWER(operand)
//            | TRIM(operand) | ( operand )
// Comparisons with a null are unknown (the row is left out); texts compare
// with trailing blanks ignored; a number against a text field compares as
// numbers when the text is a number; LIKE takes % for any run of characters.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct TFilterNode;

class TFilterExpression
{
public:
    // Raises EDatabaseError with the position of the fault on bad text.
    static std::shared_ptr<TFilterExpression> Parse(const QString &text);
    ~TFilterExpression();

    // Field names in the text, as written (for binding).
    QStringList FieldNames() const;

    // Resolves field names to indexes; raises EDatabaseError for a name that
    // resolve() does not know (returns -1).
    void Bind(const std::function<int(const QString &)> &resolve);

    // value(i) gives the stored value of field i and fieldType(i) its type
    // (a TFieldType). True only when the expression is true.
    bool Matches(const std::function<QVariant(int)> &value,
                 const std::function<int(int)> &fieldType) const;

private:
    TFilterExpression() = default;
    std::unique_ptr<TFilterNode> m_root;
};
